#pragma once

#include "app/storage/raw_value_enum.h"
#include "voice-workflows/voice_workflow_plan_step_ledger_status.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

struct VoiceWorkflowPlanStep;

// One planned step as the user is told about it.
enum class VoiceWorkflowOutcomeEffectState {
    ready,
    awaitingClarification,
    blocked,
    dispatching,
    succeeded,
    failedBeforeEffect,
    outcomeUnknown,
    removed,
    canceled,
};
template <> struct RawValueTable<VoiceWorkflowOutcomeEffectState> {
    static constexpr std::array<const char*, 9> names { "ready", "awaiting_clarification", "blocked", "dispatching",
        "succeeded", "failed_before_effect", "outcome_unknown", "removed", "canceled" };
};

// How a whole run came out.
enum class VoiceWorkflowAggregateOutcomeStatus { completed, partiallyCompleted, blocked, canceled, failed, outcomeUnknown };
template <> struct RawValueTable<VoiceWorkflowAggregateOutcomeStatus> {
    static constexpr std::array<const char*, 6> names { "completed", "partially_completed", "blocked", "canceled",
        "failed", "outcome_unknown" };
};

using VoiceWorkflowLedgerStatuses = QHash<QString, VoiceWorkflowPlanStepLedgerStatus>;

namespace voice_workflow_outcome_projection {

// The step's state from its ledger status, or from the step itself when it has none.
VoiceWorkflowOutcomeEffectState projectedEffectState(
    const VoiceWorkflowPlanStep& step, std::optional<VoiceWorkflowPlanStepLedgerStatus> ledgerStatus);

// Completed only when every step took effect and the plan removed nothing; any write that may
// have happened makes the whole run unknown.
VoiceWorkflowAggregateOutcomeStatus project(const QList<VoiceWorkflowPlanStep>& steps,
    const VoiceWorkflowLedgerStatuses& ledgerStatuses, const QStringList& removedOutcomeIDs);

} // namespace voice_workflow_outcome_projection

} // namespace venkal
