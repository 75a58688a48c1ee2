// The hub's permission set-up: what the permission rows and the setup sheet call.

#include "app/hub/app_state.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/hub_user_data_state.h"
#include "app/lifecycle/permission_refresher.h"
#include "app/localization/venkal_copy.h"
#include "app/permissions/permissions_manager.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"

#include <QLoggingCategory>
#include <QPointer>

#include <qcoro/qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcPermissionsManager)

namespace venkal {
namespace {

using MicrophoneStatus = PermissionsManager::MicrophoneAuthorizationStatus;

// The microphone row's trace: a debug line of "venkal.permissions".
void printPermissionLine(const QString& line)
{
    qCDebug(lcPermissionsManager).noquote() << line;
}

QString rawStatus(MicrophoneStatus status)
{
    return QString::number(int(status));
}

QString grantedOrMissing(bool granted)
{
    return granted ? QStringLiteral("granted") : QStringLiteral("missing");
}

struct PermissionSetupTexts {
    VenkalCopy copy;

    QString micEnabled() const
    {
        return copy.text(QStringLiteral("麦克风已可用。"), QStringLiteral("A microphone is available."));
    }
    QString micStillDisabled() const
    {
        return copy.text(QStringLiteral("仍未找到麦克风。请连接麦克风，或确认声音服务正在运行。"),
            QStringLiteral("Still no microphone. Connect one, or check that the sound server is running."));
    }
    QString micSettingsOpened() const
    {
        return copy.text(QStringLiteral("已打开声音设置。请选择一个输入设备，然后回到这里。"),
            QStringLiteral("Opened the sound settings. Choose an input device, then return here."));
    }
    QString axEnabled() const { return PermissionRefresher::accessibilityEnabledMessage(copy.language()); }
    QString axSettingsOpenedBySetup() const
    {
        return copy.text(QStringLiteral("已打开辅助功能设置。开启辅助技术后返回应用，状态会自动刷新。"),
            QStringLiteral("Opened the accessibility settings. Turn on assistive technologies, then return and the "
                           "status will refresh."));
    }
    QString axSettingsOpenedByRow() const
    {
        return copy.text(QStringLiteral("已打开辅助功能设置。请开启辅助技术后返回应用，状态会自动刷新。"),
            QStringLiteral("Opened the accessibility settings. Turn on assistive technologies, then return and the "
                           "status will refresh."));
    }
    QString axEnableHint() const
    {
        return copy.text(QStringLiteral("请先开启辅助技术，然后再回到这里。"),
            QStringLiteral("Turn on assistive technologies, then return here."));
    }
    QString allReady() const
    {
        return copy.text(QStringLiteral("关键权限已就绪。"), QStringLiteral("Core permissions are ready."));
    }
    QString someMissing() const
    {
        return copy.text(QStringLiteral("部分权限仍未开启，可以继续在下方逐项完成。"),
            QStringLiteral("Some permissions are still missing. You can finish them one by one below."));
    }
};

PermissionSetupTexts permissionSetupTexts(const AppState& state)
{
    return { VenkalCopy(state.settingsModel().value().interfaceLanguage) };
}

// The row tasks run on their own; each holds the hub weakly and stops once it is gone.
QCoro::Task<void> runMicrophoneRow(QPointer<AppState> self)
{
    if (!self || !self->permissionsManager())
        co_return;
    auto initialRead = self->permissionsManager()->microphoneAuthorizationStatus();
    const MicrophoneStatus initial = co_await initialRead;
    printPermissionLine(QStringLiteral("[Permissions] Microphone button tapped. Initial status: ") + rawStatus(initial));
    if (!self)
        co_return;
    if (initial == MicrophoneStatus::authorized) {
        auto refresh = self->refreshPermissions(false, PermissionRefresher::statusRefreshSource, false);
        co_await refresh;
        if (!self)
            co_return;
        self->runtimeStatus().setStatusMessage(permissionSetupTexts(*self).micEnabled());
        printPermissionLine(QStringLiteral("[Permissions] Microphone already authorized."));
        co_return;
    }

    auto request = self->permissionsManager()->requestMicrophoneAccessIfNeeded();
    const bool granted = co_await request;
    if (!self)
        co_return;
    auto reread = self->permissionsManager()->microphoneAuthorizationStatus();
    const MicrophoneStatus refreshed = co_await reread;
    printPermissionLine(QStringLiteral("[Permissions] Microphone request finished. Granted: %1. Refreshed status: %2")
                            .arg(granted ? QStringLiteral("true") : QStringLiteral("false"), rawStatus(refreshed)));
    if (!self)
        co_return;
    auto refresh = self->refreshPermissions(false, PermissionRefresher::microphoneRequestSource, true);
    co_await refresh;
    if (!self)
        co_return;

    const PermissionSetupTexts texts = permissionSetupTexts(*self);
    if (granted || refreshed == MicrophoneStatus::authorized) {
        self->runtimeStatus().setStatusMessage(texts.micEnabled());
    } else if (refreshed == MicrophoneStatus::restricted || refreshed == MicrophoneStatus::denied) {
        self->permissionsManager()->openPrivacySettings(PermissionsManager::microphoneSettingsAnchor);
        self->runtimeStatus().setStatusMessage(texts.micSettingsOpened());
        printPermissionLine(QStringLiteral("[Permissions] Microphone denied/restricted after request. Opened settings."));
    } else {
        self->runtimeStatus().setStatusMessage(texts.micStillDisabled());
        printPermissionLine(QStringLiteral("[Permissions] Microphone request ended with status: ") + rawStatus(refreshed));
    }
}

void beginAccessibilityPollingOf(AppState& state)
{
    if (state.permissionRefresher())
        state.permissionRefresher()->beginAccessibilityPolling();
}

QCoro::Task<void> runAccessibilityRow(QPointer<AppState> self)
{
    if (!self || !self->permissionsManager())
        co_return;
    auto trust = self->permissionsManager()->isAccessibilityTrusted();
    const bool trusted = co_await trust;
    if (!self)
        co_return;
    if (trusted) {
        auto refresh = self->refreshPermissions(false, PermissionRefresher::statusRefreshSource, false);
        co_await refresh;
        if (self)
            self->runtimeStatus().setStatusMessage(permissionSetupTexts(*self).axEnabled());
        co_return;
    }

    auto prompt = self->permissionsManager()->promptAccessibilityIfNeeded();
    const bool trustedAfterPrompt = co_await prompt;
    if (!self)
        co_return;
    auto refresh = self->refreshPermissions(false, PermissionRefresher::accessibilityRequestSource, true);
    co_await refresh;
    if (!self)
        co_return;
    const PermissionSetupTexts texts = permissionSetupTexts(*self);
    if (!trustedAfterPrompt && !self->userData().permissions().accessibility) {
        self->permissionsManager()->openPrivacySettings(PermissionsManager::accessibilitySettingsAnchor);
        self->runtimeStatus().setStatusMessage(texts.axSettingsOpenedByRow());
        beginAccessibilityPollingOf(*self);
    } else {
        self->runtimeStatus().setStatusMessage(texts.axEnabled());
    }
}

QCoro::Task<void> runPermissionStatusRefresh(QPointer<AppState> self)
{
    if (!self)
        co_return;
    auto refresh = self->refreshPermissions(false, PermissionRefresher::statusRefreshSource, false);
    co_await refresh;
    if (self && !self->userData().permissions().accessibility)
        beginAccessibilityPollingOf(*self);
}

} // namespace

QCoro::Task<void> AppState::requestSetupPermissionsIfNeeded(QString source)
{
    QPointer<AppState> self(this);
    m_analytics->logEvent(QStringLiteral("perm_check_tap"), { { QStringLiteral("source"), AnalyticsValue(source) } });
    if (!m_permissionsManager)
        co_return;

    auto microphone = m_permissionsManager->requestMicrophoneAccessIfNeeded();
    co_await microphone;
    if (!self)
        co_return;

    bool trustedBeforeRefresh = false;
    auto trust = m_permissionsManager->isAccessibilityTrusted();
    const bool alreadyTrusted = co_await trust;
    if (!self)
        co_return;
    if (alreadyTrusted) {
        trustedBeforeRefresh = true;
    } else {
        auto prompt = m_permissionsManager->promptAccessibilityIfNeeded();
        trustedBeforeRefresh = co_await prompt;
        if (!self)
            co_return;
    }

    auto refresh = refreshPermissions(false, source, true);
    co_await refresh;
    if (!self)
        co_return;
    const PermissionSnapshot snapshot = m_userData->permissions();
    m_analytics->logEvent(QStringLiteral("perm_check_result"),
        { { QStringLiteral("source"), AnalyticsValue(source) },
            { QStringLiteral("mic_perm"), AnalyticsValue(grantedOrMissing(snapshot.microphone)) },
            { QStringLiteral("ax_perm"), AnalyticsValue(grantedOrMissing(snapshot.accessibility)) } });

    const PermissionSetupTexts texts = permissionSetupTexts(*this);
    if (!trustedBeforeRefresh && !snapshot.accessibility) {
        m_permissionsManager->openPrivacySettings(PermissionsManager::accessibilitySettingsAnchor);
        m_runtimeStatus->setStatusMessage(texts.axSettingsOpenedBySetup());
        beginAccessibilityPollingOf(*this);
        co_return;
    }
    m_runtimeStatus->setStatusMessage(
        snapshot.microphone && snapshot.accessibility ? texts.allReady() : texts.someMissing());
}

void AppState::setMicrophonePermission(bool /*enabled*/)
{
    // The row's requested state changes nothing: the task reads and asks as it finds things.
    QCoro::connect(runMicrophoneRow(QPointer<AppState>(this)), this, [] {});
}

void AppState::setAccessibilityPermission(bool /*enabled*/)
{
    QCoro::connect(runAccessibilityRow(QPointer<AppState>(this)), this, [] {});
}

void AppState::openAccessibilitySettings()
{
    if (m_permissionsManager)
        m_permissionsManager->openPrivacySettings(PermissionsManager::accessibilitySettingsAnchor);
    m_runtimeStatus->setStatusMessage(permissionSetupTexts(*this).axEnableHint());
    beginAccessibilityPollingOf(*this);
}

void AppState::refreshPermissionStatuses()
{
    QCoro::connect(runPermissionStatusRefresh(QPointer<AppState>(this)), this, [] {});
}

} // namespace venkal
