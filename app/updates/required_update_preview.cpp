#include "app/updates/required_update_preview.h"

#include "account/backend/update/venkal_update_info.h"
#include "app/analytics/analytics_service.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_queries.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/updates/venkal_update_controller.h"

namespace venkal {
namespace {

QUrl sitePath(const QString& path)
{
    QUrl url = VenkalUpdateController::downloadPageURL();
    url.setPath(path);
    return url;
}

void logPreview(AppState& hub, const char* event, const QString& source)
{
    hub.analytics().logEvent(QString::fromLatin1(event),
        { { QStringLiteral("source"), AnalyticsValue(source) },
            { QStringLiteral("preview"), AnalyticsValue(QStringLiteral("force_update")) } });
}

} // namespace

void presentDiagnosticsRequiredUpdatePreview(AppState& hub, const QString& source)
{
    if (!VenkalRuntimeFeatures::showsInternalTestUI())
        return;
    const VenkalCopy copy(hub.settingsModel().value().interfaceLanguage);
    const QString version = runtimeAppVersionString();
    VenkalUpdateInfo preview;
    preview.forceUpdate = true;
    preview.clientVersion = version == QLatin1String("nil") ? QStringLiteral("0.5.7") : version;
    preview.latestVersion = QStringLiteral("9.9.9-test");
    preview.minSupportedVersion = QStringLiteral("9.9.9-test");
    preview.updateReason = copy.text(QStringLiteral("测试强更原因：当前构建低于后端要求，需要安装最新安装包。"),
        QStringLiteral("Test update reason: this build is below the backend requirement and needs the latest package."));
    preview.updateURL = VenkalUpdateController::downloadPageURL();
    preview.appcastURL = sitePath(QStringLiteral("/appcast.xml"));
    preview.releaseNotesURL = sitePath(QStringLiteral("/releases/9.9.9-test"));
    preview.rawMessage = copy.text(
        QStringLiteral("这是测试模式里的强制更新预览。"), QStringLiteral("This is a test-mode force update preview."));
    hub.userData().setRequiredUpdateInfo(preview);
    hub.runtimeStatus().setStatusMessage(
        copy.text(QStringLiteral("已显示强制更新预览。"), QStringLiteral("Force update preview is visible.")));
    logPreview(hub, "diagnostics_preview_opened", source);
}

void clearDiagnosticsRequiredUpdatePreview(AppState& hub, const QString& source)
{
    if (!VenkalRuntimeFeatures::showsInternalTestUI())
        return;
    const VenkalCopy copy(hub.settingsModel().value().interfaceLanguage);
    hub.userData().setRequiredUpdateInfo(std::nullopt);
    hub.runtimeStatus().setStatusMessage(
        copy.text(QStringLiteral("已关闭强制更新预览。"), QStringLiteral("Force update preview cleared.")));
    logPreview(hub, "diagnostics_preview_cleared", source);
}

} // namespace venkal
