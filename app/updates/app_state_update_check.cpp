// The hub's side of the update check the user asks for: what is logged and what the status
// line says before and after.

#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/analytics/analytics_values.h"
#include "app/hub/app_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/updates/update_check_message.h"
#include "app/updates/venkal_update_controller.h"

namespace venkal {

namespace {

QString updateCheckAuthState(const HubAccountState& account)
{
    return analyticsAuthState(account.firebaseAuthenticatedUser());
}

} // namespace

void AppState::checkForUpdates(const QString& source)
{
    m_analytics->logEvent(QStringLiteral("app_update_check_requested"),
        { { QStringLiteral("source"), AnalyticsValue(source) },
            { QStringLiteral("auth_state"), AnalyticsValue(updateCheckAuthState(*m_account)) } });
    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    m_runtimeStatus->setStatusMessage(updateCheckRunningMessage(copy));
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
