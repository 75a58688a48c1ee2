#include "voice-workflows/runs/voice_workflow_outcome_projection.h"

#include "voice-workflows/plan/voice_workflow_plan_step.h"

namespace venkal::voice_workflow_outcome_projection {

VoiceWorkflowOutcomeEffectState projectedEffectState(
    const VoiceWorkflowPlanStep& step, std::optional<VoiceWorkflowPlanStepLedgerStatus> ledgerStatus)
{
    using State = VoiceWorkflowOutcomeEffectState;
    if (ledgerStatus) {
        switch (*ledgerStatus) {
        case VoiceWorkflowPlanStepLedgerStatus::dispatching:
            return State::dispatching;
        case VoiceWorkflowPlanStepLedgerStatus::dispatched:
            return State::succeeded;
        case VoiceWorkflowPlanStepLedgerStatus::failed:
            return State::failedBeforeEffect;
        case VoiceWorkflowPlanStepLedgerStatus::outcomeUnknown:
            return State::outcomeUnknown;
        case VoiceWorkflowPlanStepLedgerStatus::skipped:
            return State::canceled;
        }
    }
    if (step.status == VoiceWorkflowPlanStepStatus::needsClarification || step.needsClarification)
        return State::awaitingClarification;
    if (step.status == VoiceWorkflowPlanStepStatus::blocked)
        return State::blocked;
    return step.isDispatchable ? State::ready : State::blocked;
}

VoiceWorkflowAggregateOutcomeStatus project(const QList<VoiceWorkflowPlanStep>& steps,
    const VoiceWorkflowLedgerStatuses& ledgerStatuses, const QStringList& removedOutcomeIDs)
{
    using Aggregate = VoiceWorkflowAggregateOutcomeStatus;
    const qsizetype n = steps.size();
    qsizetype dispatched = 0;
    qsizetype failed = 0;
    qsizetype skipped = 0;
    for (const VoiceWorkflowPlanStep& step : steps) {
        const auto found = ledgerStatuses.constFind(step.id);
        if (found == ledgerStatuses.constEnd())
            continue;
        switch (*found) {
        case VoiceWorkflowPlanStepLedgerStatus::dispatching:
        case VoiceWorkflowPlanStepLedgerStatus::outcomeUnknown:
            return Aggregate::outcomeUnknown;
        case VoiceWorkflowPlanStepLedgerStatus::dispatched:
            ++dispatched;
            break;
        case VoiceWorkflowPlanStepLedgerStatus::failed:
            ++failed;
            break;
        case VoiceWorkflowPlanStepLedgerStatus::skipped:
            ++skipped;
            break;
        }
    }
    const bool allSettled = dispatched + failed + skipped == n;
    if (n > 0 && dispatched == n && removedOutcomeIDs.isEmpty())
        return Aggregate::completed;
    if (dispatched > 0 && allSettled)
        return Aggregate::partiallyCompleted;
    if (dispatched > 0)
        return Aggregate::blocked;
    if (failed > 0 && allSettled)
        return Aggregate::failed;
    if (n > 0 && skipped == n)
        return Aggregate::canceled;
    return Aggregate::blocked;
}

} // namespace venkal::voice_workflow_outcome_projection
