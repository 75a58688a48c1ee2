// A new plan handed to a run, and the runner that goes on after the user answered: what the
// hand-off records, the run entry it leaves, and the runner's wait for a busy application.

#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/dispatch/voice_workflow_route_analytics.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <gtest/gtest.h>

namespace venkal {
namespace plan_hand_off_test {

using execution_test::Fixture;
using execution_test::integerOf;
using execution_test::textOf;
using session_test::contractSession;
using session_test::now;
using session_test::readyStep;

VoiceWorkflowPlanStep attentionStep(const QString& id, qint64 index)
{
    VoiceWorkflowPlanStep step = readyStep(id, index);
    step.status = VoiceWorkflowPlanStepStatus::needsClarification;
    step.needsClarification = true;
    step.isDispatchable = false;
    step.decision = VoiceWorkflowStepDecision::clarifyField;
    return step;
}

VoiceWorkflowExecutionCoordinator::PlanHandOff handOffFor(const VoiceWorkflowExecutionSession& session)
{
    VoiceWorkflowExecutionCoordinator::PlanHandOff handOff;
    handOff.response = session.response;
    handOff.runID = session.runID;
    handOff.runStartedAt = now;
    handOff.pipelineStartedAt = now.addMSecs(1500);
    handOff.plannedAnalyticsEvent = QStringLiteral("voice_workflow_plan_classified");
    handOff.plannedAnalyticsBaseParameters = { { QStringLiteral("operation"), AnalyticsValue(QStringLiteral("revise")) } };
    handOff.executionSession = session;
    return handOff;
}

TEST(VoiceWorkflowPlanHandOff, RecordsThePlanAsTheResolverSeesItBeforeTheRunGoesOn)
{
    Fixture f;
    // Steps listed out of index order, with a tie: the route events come by index, ties in plan order.
    VoiceWorkflowPlanStep second = readyStep("b", 1);
    second.routeConfidence = 0.85;
    second.routeMargin = 0.3;
    second.decisionSource = QStringLiteral("planner");
    VoiceWorkflowPlanStep tie = attentionStep("c", 1);
    tie.decision.reset();
    tie.requiresConfirmation = true;
    tie.confirmationReasons = { QStringLiteral("ambiguous_destination") };
    VoiceWorkflowExecutionSession session = contractSession({ second, readyStep("a", 0), tie });
    // The plan's own count differs from what is ready on this device.
    session.response.workflow.dispatchableStepCount = 3;
    f.open(session);

    ASSERT_TRUE(testing::resultOf(f.coordinator->resolveAndDispatchVoiceWorkflowPlan(handOffFor(session))));

    const auto partial = f.eventsNamed("voice_workflow_plan_partial_ready");
    ASSERT_EQ(partial.size(), 1);
    EXPECT_EQ(integerOf(partial[0], "ready_step_count"), 2);
    EXPECT_EQ(integerOf(partial[0], "attention_step_count"), 1);
    EXPECT_EQ(integerOf(partial[0], "step_count"), 3);
    // The clock stands 500 ms after the planning request began.
    EXPECT_EQ(integerOf(partial[0], "duration_ms"), 500);

    const auto planned = f.eventsNamed("voice_workflow_plan_classified");
    ASSERT_EQ(planned.size(), 1);
    EXPECT_EQ(textOf(planned[0], "operation"), QStringLiteral("revise"));
    EXPECT_EQ(integerOf(planned[0], "dispatchable_step_count"), 2);
    EXPECT_EQ(integerOf(planned[0], "attention_step_count"), 1);

    const auto routes = f.eventsNamed("voice_workflow_route_decided");
    ASSERT_EQ(routes.size(), 3);
    EXPECT_EQ(textOf(routes[0], "decision"), QStringLiteral("auto_execute"));
    EXPECT_EQ(textOf(routes[0], "top_score_bucket"), QStringLiteral("0_0.5"));
    EXPECT_EQ(textOf(routes[0], "margin_bucket"), QStringLiteral("0.9_1.0"));
    EXPECT_EQ(textOf(routes[0], "decision_source"), QStringLiteral("legacy"));
    EXPECT_EQ(textOf(routes[0], "confirmation_reason"), QStringLiteral("none"));
    EXPECT_EQ(integerOf(routes[0], "candidate_count"), 1);
    EXPECT_EQ(textOf(routes[1], "top_score_bucket"), QStringLiteral("0.8_0.9"));
    EXPECT_EQ(textOf(routes[1], "margin_bucket"), QStringLiteral("0_0.5"));
    EXPECT_EQ(textOf(routes[1], "decision_source"), QStringLiteral("planner"));
    EXPECT_EQ(textOf(routes[2], "decision"), QStringLiteral("clarify_instruction"));
    EXPECT_EQ(textOf(routes[2], "confirmation_reason"), QStringLiteral("ambiguous_destination"));
}

TEST(VoiceWorkflowPlanHandOff, AllStepsReadyLogsNoPartialPlan)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    f.open(session);
    ASSERT_TRUE(testing::resultOf(f.coordinator->resolveAndDispatchVoiceWorkflowPlan(handOffFor(session))));
    EXPECT_TRUE(f.eventsNamed("voice_workflow_plan_partial_ready").isEmpty());
    EXPECT_EQ(f.writer->writes, QStringList { "a" });
}

TEST(VoiceWorkflowPlanHandOff, TheRunEntryIsClassifiedUnlessClosedAndKeepsWhatAnEmptyPlanCannotSay)
{
    struct Case {
        const char* name;
        std::optional<VoiceWorkflowRunStatus> existing;
        VoiceWorkflowRunStatus expected;
        std::optional<QString> tool;
    };
    const Case cases[] = {
        { "no entry yet", std::nullopt, VoiceWorkflowRunStatus::classified, std::nullopt },
        { "open entry", VoiceWorkflowRunStatus::awaitingUser, VoiceWorkflowRunStatus::classified, "create_task" },
        { "closed entry", VoiceWorkflowRunStatus::dispatched, VoiceWorkflowRunStatus::dispatched, "create_task" },
    };
    for (const Case& c : cases) {
        Fixture f;
        // A plan without steps: the entry keeps the names the run had.
        VoiceWorkflowExecutionSession session = contractSession({});
        if (c.existing) {
            VoiceWorkflowRunEntry entry;
            entry.id = session.runID;
            entry.createdAt = now;
            entry.updatedAt = now;
            entry.status = *c.existing;
            entry.destinationName = QStringLiteral("Todoist");
            entry.toolName = QStringLiteral("create_task");
            entry.intentCategory = VoiceWorkflowIntentCategory::task;
            f.store.append(entry);
        }
        f.coordinator->recordHandOff(handOffFor(session));
        const std::optional<VoiceWorkflowRunEntry> entry = f.store.entry(session.runID);
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->status, c.expected) << c.name;
        EXPECT_EQ(entry->toolName, c.tool) << c.name;
        EXPECT_EQ(entry->intentCategory, c.existing ? std::optional(VoiceWorkflowIntentCategory::task) : std::nullopt)
            << c.name;
        EXPECT_EQ(entry->updatedAt, c.expected == VoiceWorkflowRunStatus::classified ? f.clock : now) << c.name;
    }

    // With steps, the first step names the tool and the category.
    Fixture f;
    VoiceWorkflowPlanStep first = readyStep("a", 0);
    first.target.toolName = QStringLiteral("add_item");
    VoiceWorkflowExecutionSession session = contractSession({ first, readyStep("b", 1) });
    f.coordinator->recordHandOff(handOffFor(session));
    EXPECT_EQ(f.store.entry(session.runID)->toolName, std::optional<QString>("add_item"));
    EXPECT_EQ(f.store.entry(session.runID)->intentCategory, std::optional(VoiceWorkflowIntentCategory::task));
}

TEST(VoiceWorkflowPlanHandOff, ScoreBuckets)
{
    const std::pair<double, const char*> cases[] = { { -0.2, "0_0.5" }, { 0, "0_0.5" }, { 0.49, "0_0.5" },
        { 0.5, "0.5_0.7" }, { 0.7, "0.7_0.8" }, { 0.85, "0.8_0.9" }, { 0.9, "0.9_1.0" }, { 1.0, "0.9_1.0" },
        { 1.2, "0.9_1.0" } };
    for (const auto& [value, bucket] : cases)
        EXPECT_EQ(voice_workflow_route_analytics::scoreBucket(value), QString::fromLatin1(bucket)) << value;
}

TEST(VoiceWorkflowSessionRunner, WhileAnotherTaskRunsItSaysSoAndGoesOnOnceEveryTaskHasEnded)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    f.open(session);
    f.refusesTrackedTask = true;
    f.processing = true;

    f.coordinator->runVoiceWorkflowExecutionSession(session.runID);
    EXPECT_EQ(f.progress, QList<VoiceWorkflowHUDStage> { VoiceWorkflowHUDStage::planningWorkflow() });
    EXPECT_EQ(f.status.statusMessage(),
        QStringLiteral("The current step is still processing; this command will continue when it finishes."));
    EXPECT_TRUE(f.writer->writes.isEmpty());

    // The dictation ends, and another task starts right away: the command waits for that one too.
    ++f.taskEpoch;
    QTest::qWait(30);
    EXPECT_TRUE(f.writer->writes.isEmpty());

    ++f.taskEpoch;
    f.processing = false;
    ASSERT_TRUE(testing::waitUntil([&] { return !f.writer->writes.isEmpty(); }));
    EXPECT_EQ(f.writer->writes, QStringList { "a" });
    EXPECT_FALSE(f.pending());
}

TEST(VoiceWorkflowSessionRunner, AContinuationForARunNoLongerPendingDoesNothing)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    f.open(session);
    f.refusesTrackedTask = true;
    f.processing = true;
    f.coordinator->runVoiceWorkflowExecutionSession(session.runID);

    // Another run replaced this one while the task ran.
    VoiceWorkflowExecutionSession other = contractSession({ readyStep("x", 0) });
    f.open(other);
    ++f.taskEpoch;
    f.processing = false;
    QTest::qWait(30);
    EXPECT_TRUE(f.writer->writes.isEmpty());
    EXPECT_EQ(f.pending()->runID, other.runID);

    // Called now for the replaced run while busy: no step notice, the pending run is shown
    // again (which, with a task running, says so).
    f.processing = true;
    f.status.setStatusMessage(QString());
    const int restores = f.coordinator->restoreCount();
    f.coordinator->runVoiceWorkflowExecutionSession(session.runID);
    EXPECT_EQ(f.status.statusMessage(), QStringLiteral("Vozudi Ridi is still processing."));
    EXPECT_EQ(f.coordinator->restoreCount(), restores + 1);
}

} // namespace plan_hand_off_test
} // namespace venkal
