#include "voice-workflows/voice_workflow_client_execution_policy.h"

namespace venkal {

VoiceWorkflowPlanStepLedgerStatus VoiceWorkflowClientExecutionPolicy::failedWriteLedgerStatus(
    bool requestWasIssued, const std::optional<MCPClientManagerError>& connectorError)
{
    using Status = VoiceWorkflowPlanStepLedgerStatus;
    using Case = MCPClientManagerError::Case;
    if (!requestWasIssued)
        return Status::failed;
    if (!connectorError)
        return Status::outcomeUnknown;
    switch (connectorError->errorCase()) {
    case Case::outcomeUnknownWithReference:
    case Case::invalidResponse:
    // Sent and never answered: the app may carry it out when it wakes.
    case Case::sentRequestUnanswered:
        return Status::outcomeUnknown;
    case Case::httpError:
    case Case::connectorHTTPError: {
        // Refusals of authentication, permission and rate are answered before anything is
        // created; any other status may come after the provider wrote the item.
        const int status = connectorError->status().value_or(0);
        return status == 401 || status == 403 || status == 429 ? Status::failed : Status::outcomeUnknown;
    }
    default:
        return Status::failed;
    }
}

}  // namespace venkal
