#pragma once

#include "connector-errors/mcp_client_manager_error.h"
#include "voice-workflows/voice_workflow_plan_step_ledger_status.h"

#include <optional>

namespace venkal {

// How the client treats the outcome of a workflow write.
class VoiceWorkflowClientExecutionPolicy {
public:
    // The step-ledger status of a write that failed: `failed` when it surely created nothing,
    // `outcomeUnknown` when the item may exist (sent, and answered with something unreadable or
    // never answered). `connectorError` is the failure when it is a connector write error; none
    // stands for an error of any other kind, which may have struck after the provider acted.
    static VoiceWorkflowPlanStepLedgerStatus failedWriteLedgerStatus(
        bool requestWasIssued, const std::optional<MCPClientManagerError>& connectorError);
};

}  // namespace venkal
