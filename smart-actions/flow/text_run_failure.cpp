#include "smart-actions/flow/text_run_failure.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"

#include "account/backend/services/firebase_authenticated_service_error.h"
#include "app/assistants/official/official_parameter_error.h"
#include "app/recording/voice_input_pipeline_error.h"

namespace venkal {

TextRunFailure textRunFailure(const VoiceRouteError& error)
{
    if (const auto& backend = error.backendError())
        return { CaughtError(*backend), backend->errorCase() == FirebaseBuiltinAgentServiceError::Case::serverError
                ? QStringLiteral("server_error")
                : backend->errorCase() == FirebaseBuiltinAgentServiceError::Case::emptyField
                ? QStringLiteral("empty_field")
                : QStringLiteral("invalid_response") };
    if (const auto& assistant = error.assistantServiceError())
        return { CaughtError(*assistant), assistant->errorCase() == FirebaseAuthenticatedServiceError::Case::serverError
                ? QStringLiteral("server_error")
                : QStringLiteral("invalid_response") };
    if (error.kind() == VoiceRouteError::Kind::officialParameters)
        return { CaughtError(OfficialParameterError::invalidSelection), QStringLiteral("invalid_official_parameters") };
    if (const auto& identity = error.identityError())
        return { CaughtError(*identity), QStringLiteral("identity_error") };
    if (error.kind() == VoiceRouteError::Kind::emptyOutput)
        return { CaughtError(VoiceInputPipelineError::emptyOutput()), QStringLiteral("empty_output") };
    return { std::nullopt, error.kind() == VoiceRouteError::Kind::timedOut ? QStringLiteral("timed_out")
                                                                          : QStringLiteral("network_error") };
}

void presentTextRunFailure(AppState& hub, const ExpressionAgent& agent, const QString& area, const QString& title,
    const QString& message, StatusHUDController::Presentation presentation)
{
    hub.errorCenter().recordAppError(title, message, area, std::nullopt,
        { { QStringLiteral("agent_id"), agent.id.toString(QUuid::WithoutBraces).toLower() },
            { QStringLiteral("agent_name"), agent.name } });
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = message;
    hub.statusHUD().show(std::move(presentation), 2.6, true);
}

} // namespace venkal
