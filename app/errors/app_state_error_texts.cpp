// The hub's side of caught errors: their user text, the update verdict they may carry and
// the error HUD.

#include "account/backend/exchange/backend_request_address.h"
#include "app/analytics/analytics_service.h"
#include "app/errors/app_error_details.h"
#include "app/errors/caught_error.h"
#include "app/errors/error_center_log.h"
#include "app/errors/firebase_auth_debug_details.h"
#include "audio/diagnostics/voice_translation_failure.h"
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

namespace {

// The platform form of an error value: the case's ordinal within its type, where the type has
// cases; 0 for a type of one kind.
template <class Error> qint64 caseOrdinal(const Error& error)
{
    if constexpr (std::is_enum_v<Error>)
        return qint64(error);
    else if constexpr (requires { error.errorCase(); })
        return qint64(error.errorCase());
    else if constexpr (requires { error.errorCase; })
        return qint64(error.errorCase);
    else if constexpr (requires { error.kind(); }) {
        if constexpr (std::is_enum_v<decltype(error.kind())>)
            return qint64(error.kind());
        else
            return 0;
    } else
        return 0;
}

// Steps 2 and 4 of a backend failure: its status, its diagnostic text and the server's own
// diagnostic pairs.
void addServerFacts(AppErrorDetails& details, const CaughtError& error, InterfaceLanguage language)
{
    if (const auto* authenticated = error.as<FirebaseAuthenticatedServiceError>()) {
        if (authenticated->server())
            details.httpStatus = authenticated->server()->statusCode;
        details.serverDetail = authenticated->serverDetail();
    } else if (const auto* builtin = error.as<FirebaseBuiltinAgentServiceError>()) {
        details.serverDetail = builtin->serverDetail();
        if (const auto& server = builtin->server()) {
            details.httpStatus = server->statusCode;
            if (server->runtimeDiagnostics) {
                for (auto it = server->runtimeDiagnostics->localContext.cbegin();
                     it != server->runtimeDiagnostics->localContext.cend(); ++it)
                    details.localContext.insert(it.key(), it.value());
            }
            if (builtin->kind() == FirebaseBuiltinAgentServiceKind::crossLanguage) {
                const std::optional<QJsonObject> payload = FirebaseBuiltinAgentServiceError::parseServerErrorPayload(server->detail);
                if (const std::optional<VoiceTranslationFailure> failure
                    = payload ? VoiceTranslationFailure::fromPayload(*payload) : std::nullopt) {
                    const QMap<QString, QString> translation = failure->localContext();
                    for (auto it = translation.cbegin(); it != translation.cend(); ++it)
                        details.localContext.insert(it.key(), it.value());
                }
            }
        }
    } else if (const auto* admission = error.as<RuntimeAdmissionServiceError>()) {
        if (admission->kind() == RuntimeAdmissionServiceError::Kind::server)
            details.httpStatus = admission->statusCode();
        else if (admission->kind() == RuntimeAdmissionServiceError::Kind::updateRequired)
            details.httpStatus = 426;
        details.serverDetail = admission->diagnosticDetail();
    } else if (const auto* plan = error.as<VoiceWorkflowPlanServiceError>()) {
        details.httpStatus = plan->statusCode;
        details.serverDetail = plan->diagnosticDetail();
    } else if (const auto* polish = error.as<ExpressionPolishAudioServiceError>()) {
        if (polish->errorCase() == ExpressionPolishAudioServiceError::Case::serverError) {
            details.httpStatus = polish->statusCode();
            details.serverDetail = polish->detail();
        }
    } else if (const auto* signIn = error.as<FirebaseAuthServiceError>()) {
        const IdentityOperationError identity = IdentityOperationError::service(*signIn);
        details.serverDetail = firebaseAuthDebugDetails(
            identity, error_texts::localizedErrorMessage(error, language, [](const CaughtError&) { return false; }));
    } else if (const auto* resolution = error.as<VoiceWorkflowResolutionServiceError>()) {
        details.httpStatus = resolution->statusCode;
    }
}

} // namespace

AppErrorDetails caughtErrorDetails(const CaughtError& error)
{
    return caughtErrorDetails(error, InterfaceLanguage::english);
}

AppErrorDetails caughtErrorDetails(const CaughtError& error, InterfaceLanguage language)
{
    static const char* const typeNames[] = { "VoiceWorkflowPlanRetryError",
        "RuntimeAdmissionServiceError", "OfficialCapabilityUnconfirmedError", "OfficialParameterError",
        "VoiceInputPipelineError", "AudioRecorderError", "ExpressionPolishAudioServiceError",
        "FirebaseBuiltinAgentServiceError", "FirebaseAuthenticatedServiceError", "VoiceWorkflowPlanServiceError",
        "VoiceWorkflowResolutionServiceError", "VoiceWorkflowClientError", "ContentActionEffectLedgerError",
        "ReportedFeatureError", "VoiceWorkflowCredentialError", "FirebaseAuthServiceError", "AzureRewriteError", "IdentityOperationError", "Error" };
    static_assert(std::size(typeNames) == std::variant_size_v<CaughtError::Value>);
    if (const auto* identity = error.as<IdentityOperationError>())
        return appErrorDetails(*identity, identity->localizedDescription());
    AppErrorDetails details;
    details.errorType = QString::fromLatin1(typeNames[error.value().index()]);
    // The error's platform form: its qualified type name as the domain, its case as the code.
    details.nsDomain = QStringLiteral("venkal::") + *details.errorType;
    details.nsCode = std::visit(
        [](const auto& value) -> qint64 {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, ReportedFeatureError>)
                return 0;
            else
                return caseOrdinal(value);
        },
        error.value());
    addServerFacts(details, error, language);
    if (const auto* reported = std::get_if<ReportedFeatureError>(&error.value()); reported && reported->error) {
        // A feature's error names its own type, keeps its diagnostic text as the entry's detail
        // and its analytics code beside it.
        details.errorType = reported->error->reportedTypeName();
        details.nsDomain = QStringLiteral("venkal::") + *details.errorType;
        details.httpStatus = reported->error->reportedHTTPStatus();
        details.serverDetail = reported->error->serverDebugDetail();
        if (const QString code = reported->error->analyticsCode(); !code.isEmpty())
            details.localContext.insert(QStringLiteral("analytics_code"), code);
    }
    details.serverDetail = firebaseTrimmedNonEmpty(details.serverDetail);
    return details;
}

QString AppState::localizedErrorMessage(const CaughtError& error)
{
    QPointer<AppState> self(this);
    return error_texts::localizedErrorMessage(error, m_settingsModel->value().interfaceLanguage,
        [self](const CaughtError& carried) { return self && self->applyRequiredUpdateIfNeeded(carried); });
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
                underlying = caughtErrorDetails(*retry->underlying, m_settingsModel->value().interfaceLanguage);
            m_errorCenter->recordAppError(title, detail, area, underlying, context);
            if (m_services.voiceWorkflows)
                m_services.voiceWorkflows->presentVoiceWorkflowPlanRetry(*retry);
            return;
        }
    }
    const std::optional<AppErrorDetails> details = error ? std::optional(caughtErrorDetails(*error, m_settingsModel->value().interfaceLanguage)) : std::nullopt;
    if (details && details->localContext.contains(QStringLiteral("analytics_code")))
        qCInfo(lcErrorReporting).noquote() << "error reported in" << area << "with analytics code"
                                           << details->localContext.value(QStringLiteral("analytics_code"));
    m_errorCenter->recordAppError(title, detail, area, details, context);
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = detail;
    // The detail says what to do; the error center is not where a person looks.
    presentation.showsDetail = !detail.isEmpty() && detail != title;
    statusHUD().show(std::move(presentation), 2.6, true, std::move(placementContext));
}

} // namespace venkal
