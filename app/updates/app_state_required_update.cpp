// The hub's operations behind the required-update overlay.

#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/analytics/analytics_values.h"
#include "app/errors/caught_error.h"
#include "app/errors/localized_error_message.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/updates/venkal_update_controller.h"

#include <QTimer>

namespace venkal {

namespace {

AnalyticsValue requiredUpdateText(const std::optional<QString>& value)
{
    return AnalyticsValue(value.value_or(QStringLiteral("unknown")));
}

AnalyticsParameters requiredUpdateParameters(
    const std::optional<VenkalUpdateInfo>& verdict, const QString& source, const HubAccountState& account)
{
    const QString authState = analyticsAuthState(account.firebaseAuthenticatedUser());
    const VenkalUpdateInfo info = verdict.value_or(VenkalUpdateInfo {});
    return { { QStringLiteral("source"), AnalyticsValue(source) }, { QStringLiteral("auth_state"), AnalyticsValue(authState) },
        { QStringLiteral("client_version"), requiredUpdateText(info.clientVersion) },
        { QStringLiteral("latest_version"), requiredUpdateText(info.latestVersion) },
        { QStringLiteral("min_supported_version"), requiredUpdateText(info.minSupportedVersion) },
        { QStringLiteral("has_update_url"), AnalyticsValue(info.updateURL.has_value()) },
        { QStringLiteral("has_appcast_url"), AnalyticsValue(info.appcastURL.has_value()) },
        { QStringLiteral("has_release_notes_url"), AnalyticsValue(info.releaseNotesURL.has_value()) },
        { QStringLiteral("has_update_reason"), AnalyticsValue(info.updateReason && !info.updateReason->isEmpty()) } };
}

}  // namespace

bool AppState::applyRequiredUpdateIfNeeded(const CaughtError& error)
{
    const std::optional<VenkalUpdateInfo> verdict = error_texts::requiredUpdateVerdict(error);
    if (!verdict || !verdict->forceUpdate)
        return false;
    // The same verdict again is already in force: it is told once, but every refusal asks
    // the updater again, as far as the user lets it check on its own.
    if (m_userData->requiredUpdateInfo() != verdict) {
        m_userData->setRequiredUpdateInfo(verdict);
        m_analytics->logEvent(QStringLiteral("app_force_update_required"),
            requiredUpdateParameters(verdict, QStringLiteral("api_error"), *m_account));
    }
    if (m_updateController) {
        QTimer::singleShot(0, m_updateController.get(),
            [controller = m_updateController.get()] { controller->checkForUpdatesInBackground(true); });
    }
    return true;
}

void AppState::trackRequiredUpdateAction(const QString& action, const QString& source)
{
    AnalyticsParameters parameters = requiredUpdateParameters(m_userData->requiredUpdateInfo(), source, *m_account);
    parameters.insert_or_assign(QStringLiteral("action"), AnalyticsValue(action));
    m_analytics->logEvent(QStringLiteral("app_force_update_action"), parameters);
}

void AppState::openRequiredUpdateFallback(const QString& source)
{
    trackRequiredUpdateAction(QStringLiteral("open_download"), source);
    // Only an https address of the verdict is ever opened; anything else falls back to the
    // download page. A failure to open is not the user's to see.
    m_updateController->openDownloadPage(m_userData->requiredUpdateInfo());
}

void AppState::recordRequiredUpdateViewedIfNeeded(const QString& source)
{
    const auto& verdict = m_userData->requiredUpdateInfo();
    if (!verdict)
        return;
    const QString signature = QStringList { source, verdict->clientVersion.value_or(QStringLiteral("unknown")),
        verdict->latestVersion.value_or(QStringLiteral("unknown")),
        verdict->updateURL ? verdict->updateURL->toString() : QStringLiteral("none") }
                                  .join(QLatin1Char(':'));
    if (m_userData->lastTrackedRequiredUpdateViewSignature() == signature)
        return;
    m_userData->setLastTrackedRequiredUpdateViewSignature(signature);
    m_analytics->logEvent(
        QStringLiteral("app_force_update_viewed"), requiredUpdateParameters(verdict, source, *m_account));
}

}  // namespace venkal
