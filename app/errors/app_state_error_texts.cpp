// The hub's side of caught errors: their user text, the update verdict they may carry and
// the error HUD.

#include "app/analytics/analytics_service.h"
#include "app/errors/app_error_details.h"
#include "app/errors/caught_error.h"
#include "app/errors/error_center_log.h"
#include "app/errors/localized_error_message.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/updates/venkal_update_controller.h"
#include "insertion/hud/status_hud_controller.h"

#include <QLoggingCategory>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcErrorReporting, "venkal.errors")

} // namespace

AppErrorDetails caughtErrorDetails(const CaughtError& error)
{
    static const char* const typeNames[] = { "VoiceWorkflowPlanRetryError",
        "RuntimeAdmissionServiceError", "OfficialCapabilityUnconfirmedError", "OfficialParameterError",
        "VoiceInputPipelineError", "AudioRecorderError", "ExpressionPolishAudioServiceError",
        "FirebaseBuiltinAgentServiceError", "FirebaseAuthenticatedServiceError", "VoiceWorkflowPlanServiceError",
        "VoiceWorkflowResolutionServiceError", "VoiceWorkflowClientError", "ContentActionEffectLedgerError",
        "ReportedFeatureError", "VoiceWorkflowCredentialError", "FirebaseAuthServiceError", "AzureRewriteError", "IdentityOperationError", "Error" };
    static_assert(std::size(typeNames) == std::variant_size_v<CaughtError::Value>);
    AppErrorDetails details;
    details.errorType = QString::fromLatin1(typeNames[error.value().index()]);
    if (const auto* plan = error.as<VoiceWorkflowPlanServiceError>())
        details.httpStatus = plan->statusCode;
    if (const auto* resolution = error.as<VoiceWorkflowResolutionServiceError>())
        details.httpStatus = resolution->statusCode;
    if (const auto* reported = std::get_if<ReportedFeatureError>(&error.value()); reported && reported->error) {
        // A feature's error names its own type, keeps its diagnostic text as the entry's detail
        // and its analytics code beside it.
        details.errorType = reported->error->reportedTypeName();
        details.httpStatus = reported->error->reportedHTTPStatus();
        details.serverDetail = reported->error->serverDebugDetail();
        if (const QString code = reported->error->analyticsCode(); !code.isEmpty())
            details.localContext.insert(QStringLiteral("analytics_code"), code);
    }
    return details;
}

QString AppState::localizedErrorMessage(const CaughtError& error)
{
    QPointer<AppState> self(this);
    return error_texts::localizedErrorMessage(error, m_settingsModel->value().interfaceLanguage,
        [self](const CaughtError& carried) { return self && self->applyRequiredUpdateIfNeeded(carried); });
}

bool AppState::applyRequiredUpdateIfNeeded(const CaughtError& error)
{
    const std::optional<VenkalUpdateInfo> verdict = error_texts::requiredUpdateVerdict(error);
    if (!verdict || !verdict->forceUpdate)
        return false;
    if (m_userData->requiredUpdateInfo() != verdict) {
        m_userData->setRequiredUpdateInfo(verdict);
        AnalyticsParameters parameters { { QStringLiteral("source"), AnalyticsValue(QStringLiteral("api_error")) } };
        m_analytics->logEvent(QStringLiteral("app_force_update_required"), parameters);
        if (m_updateController)
            m_updateController->checkForUpdatesInBackground(false);
    }
    return true;
}

void AppState::presentErrorHUD(const QString& title, const QString& detail, const QString& area,
    const std::optional<CaughtError>& error, const QHash<QString, QString>& context,
    std::shared_ptr<VenkalHUDScreenContext> placementContext)
{
    if (error) {
        if (const auto* retry = error->as<VoiceWorkflowPlanRetryError>()) {
            // A plan that may be retried gets its own retry panel, owned by the workflow
            // feature; the error center keeps the reason, not the wrapper.
            std::optional<AppErrorDetails> underlying;
            if (retry->underlying)
                underlying = caughtErrorDetails(*retry->underlying);
            m_errorCenter->recordAppError(title, detail, area, underlying, context);
            if (m_services.voiceWorkflows)
                m_services.voiceWorkflows->presentVoiceWorkflowPlanRetry(*retry);
            return;
        }
    }
    const std::optional<AppErrorDetails> details = error ? std::optional(caughtErrorDetails(*error)) : std::nullopt;
    if (details && details->localContext.contains(QStringLiteral("analytics_code")))
        qCInfo(lcErrorReporting).noquote() << "error reported in" << area << "with analytics code"
                                           << details->localContext.value(QStringLiteral("analytics_code"));
    m_errorCenter->recordAppError(title, detail, area, details, context);
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = detail;
    statusHUD().show(std::move(presentation), 2.6, true, std::move(placementContext));
}

} // namespace venkal
