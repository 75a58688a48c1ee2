// What the user is told about a run's steps and about the run as a whole.

#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/runs/voice_workflow_outcome_projection.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Status = VoiceWorkflowPlanStepLedgerStatus;
using Aggregate = VoiceWorkflowAggregateOutcomeStatus;
using EffectState = VoiceWorkflowOutcomeEffectState;
using namespace voice_workflow_outcome_projection;

VoiceWorkflowPlanStep stepWithId(const QString& id)
{
    VoiceWorkflowPlanStep s;
    s.id = id;
    return s;
}

TEST(VoiceWorkflowOutcomeProjection, AggregateOfARun)
{
    const QList<VoiceWorkflowPlanStep> two { stepWithId("a"), stepWithId("b") };
    const struct {
        QList<VoiceWorkflowPlanStep> steps;
        VoiceWorkflowLedgerStatuses statuses;
        QStringList removed;
        Aggregate expected;
    } cases[] = {
        { {}, {}, {}, Aggregate::blocked },
        { two, { { "a", Status::dispatched }, { "b", Status::dispatched } }, {}, Aggregate::completed },
        { two, { { "a", Status::dispatched }, { "b", Status::dispatched } }, { "c" }, Aggregate::partiallyCompleted },
        { two, { { "a", Status::dispatched }, { "b", Status::skipped } }, {}, Aggregate::partiallyCompleted },
        { two, { { "a", Status::dispatched } }, {}, Aggregate::blocked },
        { two, { { "a", Status::failed }, { "b", Status::skipped } }, {}, Aggregate::failed },
        { two, { { "a", Status::skipped }, { "b", Status::skipped } }, {}, Aggregate::canceled },
        { two, { { "a", Status::failed } }, {}, Aggregate::blocked },
        { two, { { "a", Status::dispatched }, { "b", Status::outcomeUnknown } }, {}, Aggregate::outcomeUnknown },
        { two, { { "a", Status::dispatching } }, {}, Aggregate::outcomeUnknown },
        { two, { { "a", Status::dispatched }, { "b", Status::dispatched }, { "zz", Status::outcomeUnknown } }, {},
            Aggregate::completed },
    };
    for (const auto& c : cases)
        EXPECT_EQ(project(c.steps, c.statuses, c.removed), c.expected) << rawValue(c.expected).toStdString();
}

TEST(VoiceWorkflowOutcomeProjection, EffectStateOfAStep)
{
    VoiceWorkflowPlanStep ready = stepWithId("a");
    ready.status = VoiceWorkflowPlanStepStatus::ready;
    ready.needsClarification = false;
    ready.isDispatchable = true;
    EXPECT_EQ(projectedEffectState(ready, std::nullopt), EffectState::ready);
    const std::pair<Status, EffectState> byLedger[] = { { Status::dispatching, EffectState::dispatching },
        { Status::dispatched, EffectState::succeeded }, { Status::failed, EffectState::failedBeforeEffect },
        { Status::outcomeUnknown, EffectState::outcomeUnknown }, { Status::skipped, EffectState::canceled } };
    for (const auto& [ledger, state] : byLedger)
        EXPECT_EQ(projectedEffectState(ready, ledger), state);

    VoiceWorkflowPlanStep asking = ready;
    asking.needsClarification = true;
    EXPECT_EQ(projectedEffectState(asking, std::nullopt), EffectState::awaitingClarification);
    VoiceWorkflowPlanStep blocked = ready;
    blocked.status = VoiceWorkflowPlanStepStatus::blocked;
    EXPECT_EQ(projectedEffectState(blocked, std::nullopt), EffectState::blocked);
    VoiceWorkflowPlanStep notDispatchable = ready;
    notDispatchable.isDispatchable = false;
    EXPECT_EQ(projectedEffectState(notDispatchable, std::nullopt), EffectState::blocked);
}

} // namespace
} // namespace venkal
