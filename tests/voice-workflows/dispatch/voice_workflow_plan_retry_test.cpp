// A dispatch that stopped, over the real run store and effect ledger with a scripted writer: the
// closing entry after each kind of stop, the failure titles, and the retry of a partly written
// plan, which never sends an uncertain step again.

#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace plan_retry_test {

using execution_test::Fixture;
using execution_test::integerOf;
using execution_test::textOf;
using session_test::legacySession;
using session_test::readyStep;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Status = VoiceWorkflowRunStatus;
using Answer = testing::ScriptedVoiceWorkflowStepWriter::Answer;

CaughtError connectorFailure()
{
    return CaughtError(MCPClientManagerError::missingCredential(QStringLiteral("Todoist")));
}

VoiceWorkflowPlanRetryError retryOf(const VoiceWorkflowExecutionSession& session, QList<VoiceWorkflowPlanStep> attention = {})
{
    VoiceWorkflowPlanRetryError retry;
    retry.underlying = std::make_shared<const CaughtError>(connectorFailure());
    retry.runID = session.runID;
    retry.response = std::make_shared<const VoiceWorkflowPlanResponse>(session.response);
    retry.steps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(session.response.workflow.steps);
    retry.attentionSteps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(std::move(attention));
    retry.startedAt = session.startedAt;
    return retry;
}

TEST(VoiceWorkflowDispatchErrorFinishing, TheClosingEntryTellsWhatMayHaveBeenWritten)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, Ledger>> ledger;
        std::optional<CaughtError> error;
        Status status;
        QString completion;
        qint64 successCount;
        int activities;
    };
    const std::vector<Case> cases {
        { "nothing written, failure", {}, connectorFailure(), Status::failed, QStringLiteral("failed"), 0, 0 },
        { "nothing written, cancelled", {}, std::nullopt, Status::canceled, QStringLiteral("canceled"), 0, 0 },
        { "one written", { { "a", Ledger::dispatched }, { "b", Ledger::failed } }, connectorFailure(),
            Status::partiallyDispatched, QStringLiteral("partially_succeeded"), 1, 1 },
        { "uncertain, nothing written", { { "a", Ledger::outcomeUnknown } }, connectorFailure(), Status::outcomeUnknown,
            QStringLiteral("outcome_unknown"), 0, 0 },
        { "uncertain after one written", { { "a", Ledger::dispatched }, { "b", Ledger::dispatching } }, std::nullopt,
            Status::outcomeUnknown, QStringLiteral("outcome_unknown"), 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        for (const auto& [id, status] : c.ledger)
            f.record(session.runID, id, id == QLatin1String("a") ? 0 : 1, status);
        f.coordinator->finishVoiceWorkflowPlanAfterDispatchError(
            c.error, session.response, session.runID, session.response.workflow.steps, session.startedAt);
        ASSERT_TRUE(f.store.entry(session.runID));
        EXPECT_EQ(f.store.entry(session.runID)->status, c.status);
        const auto completed = f.eventsNamed("workflow_completed");
        ASSERT_EQ(completed.size(), 1);
        EXPECT_EQ(textOf(completed.first(), "status"), c.completion);
        EXPECT_EQ(integerOf(completed.first(), "success_count"), c.successCount);
        EXPECT_EQ(f.activities.size(), c.activities);
        EXPECT_FALSE(f.panels.homeWorkflowActivityProjectionTracker().scopesByRunID.contains(session.runID));

        // A closed entry is kept, and the run is not reported again.
        f.coordinator->finishVoiceWorkflowPlanAfterDispatchError(
            connectorFailure(), session.response, session.runID, session.response.workflow.steps, session.startedAt);
        EXPECT_EQ(f.store.entry(session.runID)->status, c.status);
        EXPECT_EQ(f.eventsNamed("workflow_completed").size(), 1);
    }
}

TEST(VoiceWorkflowDispatchErrorFinishing, AnOfferedRetryLeavesTheRunWaitingWithoutReport)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    f.record(session.runID, "a", 0, Ledger::dispatched);
    f.coordinator->finishVoiceWorkflowPlanAfterDispatchError(CaughtError(retryOf(session)), session.response, session.runID,
        session.response.workflow.steps, session.startedAt);
    EXPECT_EQ(f.store.entry(session.runID)->status, Status::awaitingUser);
    EXPECT_FALSE(f.store.entry(session.runID)->errorCode);
    EXPECT_TRUE(f.eventsNamed("workflow_completed").isEmpty());
    EXPECT_TRUE(f.activities.isEmpty());
}

TEST(VoiceWorkflowDispatchErrorFinishing, FailureTitles)
{
    VoiceWorkflowClientError unknown;
    unknown.errorCase = VoiceWorkflowClientError::Case::outcomeUnknown;
    VoiceWorkflowPlanRetryError wrapped;
    wrapped.underlying = std::make_shared<const CaughtError>(unknown);
    const struct {
        CaughtError error;
        InterfaceLanguage language;
        QString title;
    } cases[] = {
        { CaughtError(wrapped), InterfaceLanguage::english, QStringLiteral("Write result needs confirmation") },
        { CaughtError(unknown), InterfaceLanguage::korean, QStringLiteral("쓰기 결과 확인 필요") },
        { CaughtError(MCPClientManagerError::plain(MCPClientManagerError::Case::calendarTimeMissingOrAmbiguous)),
            InterfaceLanguage::chinese, QStringLiteral("需要补充日历时间") },
        { connectorFailure(), InterfaceLanguage::english, QStringLiteral("Vozudi Ridi write failed") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceWorkflowExecutionCoordinator::voiceWorkflowWriteFailureTitle(c.error, c.language), c.title);
}

TEST(VoiceWorkflowPlanRetry, TheRetrySendsOnlyTheStepsStillSafeToSend)
{
    // The first step was written before; the retry writes the second and finishes the run.
    Fixture f;
    const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    f.record(session.runID, "a", 0, Ledger::dispatched);
    f.coordinator->presentVoiceWorkflowPlanRetry(retryOf(session));
    f.coordinator->retryPendingVoiceWorkflowPlan();
    EXPECT_EQ(f.trackedTasks, 1);
    EXPECT_FALSE(f.panels.pendingVoiceWorkflowPlanRetry());
    EXPECT_EQ(f.writer->sent, QStringList { "b" });
    EXPECT_EQ(f.store.entry(session.runID)->status, Status::dispatched);
    EXPECT_EQ(f.shown().title, QStringLiteral("Done"));

    // Nothing left to send, or an uncertain step: the offer closes and nothing is sent.
    for (const Ledger left : { Ledger::dispatched, Ledger::outcomeUnknown, Ledger::dispatching }) {
        Fixture g;
        const VoiceWorkflowExecutionSession other = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        g.record(other.runID, "a", 0, Ledger::dispatched);
        g.record(other.runID, "b", 1, left);
        g.coordinator->presentVoiceWorkflowPlanRetry(retryOf(other));
        g.coordinator->retryPendingVoiceWorkflowPlan();
        EXPECT_EQ(g.trackedTasks, 0);
        EXPECT_TRUE(g.writer->writes.isEmpty());
        EXPECT_FALSE(g.panels.pendingVoiceWorkflowPlanRetry());
    }
}

TEST(VoiceWorkflowPlanRetry, ARetryThatFailsAgainAfterProgressIsOfferedAgainWhole)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) });
    // Planned under a frozen catalog: every step keeps its locked route.
    for (VoiceWorkflowPlanStep& step : session.response.workflow.steps)
        step.destinationBinding = readyStep(step.id, step.index).destinationBinding;
    const QList<VoiceWorkflowPlanStep> attention { readyStep("d", 3) };
    f.record(session.runID, "a", 0, Ledger::failed);
    f.writer->script("c", Answer::failedBeforeSending(connectorFailure()));
    VoiceWorkflowPlanRetryError retry = retryOf(session, attention);
    retry.agentID = QUuid::createUuid();
    retry.requestContext = std::make_shared<const VoiceWorkflowQuickCommandRequestContext>(session_test::requestContext());
    f.coordinator->presentVoiceWorkflowPlanRetry(retry);
    f.coordinator->retryPendingVoiceWorkflowPlan();

    EXPECT_EQ(f.writer->writes, (QStringList { "a", "b", "c" }));
    ASSERT_TRUE(f.panels.pendingVoiceWorkflowPlanRetry()) << "offered again";
    const VoiceWorkflowPlanRetryError& again = *f.panels.pendingVoiceWorkflowPlanRetry();
    EXPECT_EQ(again.runID, session.runID);
    EXPECT_EQ(again.response, retry.response);
    EXPECT_EQ(again.steps, retry.steps);
    EXPECT_EQ(again.attentionSteps, retry.attentionSteps);
    EXPECT_EQ(again.startedAt, retry.startedAt);
    EXPECT_EQ(again.agentID, retry.agentID);
    EXPECT_EQ(again.requestContext, retry.requestContext) << "the frozen context goes with the offer";
    ASSERT_TRUE(again.underlying);
    // What stopped the retry, with the counts of what the run has written.
    const auto* partial = again.underlying->as<VoiceWorkflowClientError>();
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->errorCase, VoiceWorkflowClientError::Case::partialWorkflowFailure);
    EXPECT_EQ(partial->completedSteps, 2);
    EXPECT_EQ(partial->total, 3);
    EXPECT_EQ(partial->recoveryKind, QStringLiteral("connector_unavailable"));
    EXPECT_FALSE(partial->retryable);
    EXPECT_EQ(f.store.entry(session.runID)->status, Status::awaitingUser);
    EXPECT_TRUE(f.eventsNamed("workflow_completed").isEmpty());
}

TEST(VoiceWorkflowPlanRetry, ARetryRefusedForABusyApplicationKeepsItsOffer)
{
    Fixture f;
    f.refusesTrackedTask = true;
    const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    f.coordinator->presentVoiceWorkflowPlanRetry(retryOf(session));
    f.coordinator->retryPendingVoiceWorkflowPlan();
    EXPECT_TRUE(f.writer->writes.isEmpty());
    ASSERT_TRUE(f.panels.pendingVoiceWorkflowPlanRetry());
    EXPECT_EQ(f.panels.pendingVoiceWorkflowPlanRetry()->runID, session.runID);
    EXPECT_EQ(f.status.statusMessage(), QStringLiteral("The current task is still processing. Continue again shortly."));
}

TEST(VoiceWorkflowPlanRetry, ARetryThatFailsWithNothingWrittenEndsWithTheErrorPanel)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    f.writer->script("a", Answer::failedAfterSending(CaughtError(MCPClientManagerError::httpError(500, "oops"))));
    f.coordinator->presentVoiceWorkflowPlanRetry(retryOf(session));
    f.coordinator->retryPendingVoiceWorkflowPlan();
    EXPECT_FALSE(f.panels.pendingVoiceWorkflowPlanRetry());
    EXPECT_EQ(f.store.entry(session.runID)->status, Status::outcomeUnknown);
    EXPECT_EQ(f.shown().kind, StatusHUDController::Kind::error);
    EXPECT_EQ(f.shown().title, QStringLiteral("Write result needs confirmation"));
    // Offered again it sends nothing: the step may have been written.
    f.coordinator->presentVoiceWorkflowPlanRetry(retryOf(session));
    f.coordinator->retryPendingVoiceWorkflowPlan();
    EXPECT_EQ(f.writer->writes.size(), 1);
}

} // namespace plan_retry_test
} // namespace venkal
