#pragma once

namespace venkal {

// Where one workflow step stands in the step ledger. `failed` means the write created
// nothing; `outcomeUnknown` means the item may exist.
enum class VoiceWorkflowPlanStepLedgerStatus {
    dispatching,
    dispatched,
    failed,
    outcomeUnknown,
    skipped,
};

}  // namespace venkal
