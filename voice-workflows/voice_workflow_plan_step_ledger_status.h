#pragma once

#include "app/storage/raw_value_enum.h"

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
template <> struct RawValueTable<VoiceWorkflowPlanStepLedgerStatus> {
    static constexpr std::array<const char*, 5> names { "dispatching", "dispatched", "failed", "outcome_unknown",
        "skipped" };
};

}  // namespace venkal
