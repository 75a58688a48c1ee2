// The hub's side of the update check the user asks for: what is logged and what the status
// line says before and after.

#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/analytics/analytics_values.h"
#include "app/hub/app_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/updates/venkal_update_controller.h"

namespace venkal {

namespace {

QString updateCheckAuthState(const HubAccountState& account)
{
    return analyticsAuthState(account.firebaseAuthenticatedUser());
}

// What a finished check says. Nothing is shown in a window of its own: the status line is
// where the user reads it.
QString updateCheckOutcomeMessage(const VenkalCopy& copy, const VenkalUpdateCheckResult& result, const QString& current)
{
    using Outcome = VenkalUpdateCheckResult::Outcome;
    switch (result.outcome) {
    case Outcome::upToDate:
        return copy.templateText(QStringLiteral("Venkal 已是最新版本（{0}）。"),
            QStringLiteral("Venkal is up to date ({0})."), { current });
    case Outcome::updateAvailable:
        return copy.templateText(QStringLiteral("新版本 {0} 已发布，下载页面已在浏览器中打开。"),
            QStringLiteral("Version {0} is available. Its download page is open in your browser."),
            { result.latestVersion });
    case Outcome::noFeedConfigured:
        return copy.text(QStringLiteral("此版本没有配置更新源，无法检查更新。"),
            QStringLiteral("This build has no update feed, so it cannot check for updates."));
    case Outcome::insecureFeed:
        return copy.text(QStringLiteral("更新源不是安全地址，未进行检查。"),
            QStringLiteral("The update feed is not a secure address, so it was not asked."));
    case Outcome::feedUnavailable:
        return copy.text(QStringLiteral("无法连接更新源，请稍后重试。"),
            QStringLiteral("The update feed could not be reached. Try again later."));
    case Outcome::invalidFeed:
        return copy.text(QStringLiteral("更新源返回的内容无法识别。"),
            QStringLiteral("The update feed answered with something Venkal cannot read."));
    }
    return {};
}

} // namespace

void AppState::checkForUpdates(const QString& source)
{
    m_analytics->logEvent(QStringLiteral("app_update_check_requested"),
        { { QStringLiteral("source"), AnalyticsValue(source) },
            { QStringLiteral("auth_state"), AnalyticsValue(updateCheckAuthState(*m_account)) } });
    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    m_runtimeStatus->setStatusMessage(copy.text(QStringLiteral("正在检查更新..."), QStringLiteral("Checking for updates...")));
    m_updateController->checkForUpdates();
}

void AppState::reportUpdateCheck(const VenkalUpdateCheckResult& result, bool interactive)
{
    if (!interactive)
        return;
    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    m_runtimeStatus->setStatusMessage(
        updateCheckOutcomeMessage(copy, result, m_updateController->configuration().currentVersion));
}

} // namespace venkal
