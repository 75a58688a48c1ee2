#include "smart-actions/flow/text_run_failure.h"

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
    if (const auto& identity = error.identityError())
        return { CaughtError(*identity), QStringLiteral("identity_error") };
    if (error.kind() == VoiceRouteError::Kind::emptyOutput)
        return { CaughtError(VoiceInputPipelineError::emptyOutput()), QStringLiteral("empty_output") };
    return { std::nullopt, error.kind() == VoiceRouteError::Kind::timedOut ? QStringLiteral("timed_out")
                                                                          : QStringLiteral("network_error") };
}

} // namespace venkal
