#include "voice-workflows/dispatch/voice_workflow_step_failure.h"

#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "voice-workflows/session/voice_workflow_execution_session.h"

namespace venkal {

VoiceWorkflowExecutionFailureDisposition voiceWorkflowStepFailureDisposition(const CaughtError& error, bool bindsDestination)
{
    using Kind = VoiceWorkflowExecutionRecoveryKind;
    if (const auto* client = error.as<VoiceWorkflowClientError>()) {
        using Case = VoiceWorkflowClientError::Case;
        switch (client->errorCase) {
        case Case::connectorUnavailable: return { Kind::connectorUnavailable, true };
        case Case::invalidDestinationBinding:
            return { bindsDestination ? Kind::invalidPlan : Kind::missingInformation, false };
        case Case::catalogChanged: return { Kind::connectorUnavailable, !bindsDestination };
        case Case::partialWorkflowFailure: {
            const auto kind = fromRawValue<VoiceWorkflowExecutionRecoveryKind>(client->recoveryKind);
            return { kind.value_or(Kind::retryableFailure), client->retryable };
        }
        case Case::autoWriteDisabled:
        case Case::outcomeUnknown:
        case Case::noConnectors:
        case Case::noTools:
        case Case::noCandidates: return { Kind::retryableFailure, true };
        }
    }
    if (const auto* connector = error.as<MCPClientManagerError>())
        return VoiceWorkflowConnectorFailurePolicy::disposition(*connector);
    return { Kind::retryableFailure, true };
}

CaughtError voiceWorkflowPartialFailure(const CaughtError& error, int completedSteps, int totalSteps,
    const QString& underlyingMessage, bool bindsDestination)
{
    if (const auto* client = error.as<VoiceWorkflowClientError>();
        client && client->errorCase == VoiceWorkflowClientError::Case::outcomeUnknown)
        return error;
    if (completedSteps <= 0)
        return error;
    const VoiceWorkflowExecutionFailureDisposition disposition = voiceWorkflowStepFailureDisposition(error, bindsDestination);
    VoiceWorkflowClientError partial;
    partial.errorCase = VoiceWorkflowClientError::Case::partialWorkflowFailure;
    partial.completedSteps = completedSteps;
    partial.total = totalSteps;
    partial.underlyingMessage = underlyingMessage;
    partial.recoveryKind = rawValue(disposition.kind);
    partial.retryable = disposition.allowsRetry;
    return CaughtError(partial);
}

} // namespace venkal
