// Another account signs in: the old account's workflow ends without a word, a write that was
// out ends unknown and its late answer writes nothing, and no run stays open in the ledger.

#include "connector-errors/mcp_client_manager_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace session_change_test {

using execution_test::Fixture;
using execution_test::integerOf;
using execution_test::textOf;
using session_test::legacySession;
using session_test::now;
using session_test::readyStep;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Status = VoiceWorkflowRunStatus;
using Answer = testing::ScriptedVoiceWorkflowStepWriter::Answer;

void changeAccount(Fixture& f)
{
    f.panels.replaceVoiceWorkflowSessionGeneration();
    f.coordinator->invalidatePendingVoiceWorkflowForSessionChange();
    f.coordinator->reconcileInterruptedVoiceWorkflowRunsForSessionChange();
}

TEST(VoiceWorkflowSessionChange, AWriteOutDuringTheChangeEndsUnknownAndItsLateAnswerWritesNothing)
{
    for (const bool lateSuccess : { true, false }) {
        SCOPED_TRACE(lateSuccess ? "late success" : "late failure");
        Fixture f;
        const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) });
        f.open(session);
        Answer answer = lateSuccess ? Answer::created() : Answer::failedAfterSending(CaughtError(MCPClientManagerError::httpError(429, "x")));
        answer.during = [&] { changeAccount(f); };
        f.writer->script("b", answer);
        f.advance(session.runID);

        EXPECT_EQ(f.writer->sent, (QStringList { "a", "b" })) << "nothing more is written for the old account";
        EXPECT_FALSE(f.pending());
        EXPECT_TRUE(f.panels.voiceWorkflowWritePhase().isIdle());
        const auto entry = f.store.entry(session.runID);
        EXPECT_EQ(entry->status, Status::outcomeUnknown);
        EXPECT_EQ(entry->errorCode, QStringLiteral("session_changed_after_request"));
        EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "b")->status, Ledger::outcomeUnknown)
            << "the late answer changes nothing";
        const auto completed = f.eventsNamed("workflow_completed");
        ASSERT_EQ(completed.size(), 1);
        EXPECT_EQ(textOf(completed.first(), "status"), QStringLiteral("outcome_unknown"));
        EXPECT_EQ(integerOf(completed.first(), "success_count"), 1);
        EXPECT_EQ(f.activities.size(), 1);
        EXPECT_FALSE(f.hud.currentPresentation()) << "nothing is shown";
    }
}

TEST(VoiceWorkflowSessionChange, EveryOpenRunIsClosedFromItsStepLedger)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, Ledger>> ledger;
        Status status;
        QString errorCode;
        QString completion;
    };
    const std::vector<Case> cases {
        { "one step written", { { "a", Ledger::dispatched } }, Status::partiallyDispatched,
            QStringLiteral("session_changed_with_partial_result"), QStringLiteral("partially_succeeded") },
        { "never reached a connector", {}, Status::canceled, QStringLiteral("session_changed_before_write"), QStringLiteral("canceled") },
        { "a step uncertain", { { "a", Ledger::outcomeUnknown } }, Status::outcomeUnknown,
            QStringLiteral("session_changed_after_request"), QStringLiteral("outcome_unknown") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        VoiceWorkflowRunEntry open;
        open.id = session.runID;
        open.createdAt = open.updatedAt = now;
        open.status = Status::classified;
        f.store.append(open);
        for (const auto& [id, status] : c.ledger)
            f.record(session.runID, id, 0, status);
        changeAccount(f);
        EXPECT_FALSE(f.pending());
        EXPECT_EQ(f.store.entry(session.runID)->status, c.status);
        EXPECT_EQ(f.store.entry(session.runID)->errorCode, c.errorCode);
        ASSERT_EQ(f.eventsNamed("workflow_completed").size(), 1);
        EXPECT_EQ(textOf(f.eventsNamed("workflow_completed").first(), "status"), c.completion);
        EXPECT_TRUE(f.activities.isEmpty()) << "a run closed here is not counted";
        EXPECT_FALSE(f.panels.homeWorkflowActivityProjectionTracker().scopesByRunID.contains(session.runID));
    }
}

TEST(VoiceWorkflowSessionChange, OpenQuestionsCloseSilently)
{
    Fixture f;
    const VoiceWorkflowExecutionSession plan = legacySession({ readyStep("a", 0) });
    VoiceWorkflowPendingPlanConfirmation confirmation;
    confirmation.runID = plan.runID;
    confirmation.response = std::make_shared<const VoiceWorkflowPlanResponse>(plan.response);
    confirmation.steps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(plan.response.workflow.steps);
    confirmation.startedAt = now;
    f.panels.setPendingVoiceWorkflowPlanConfirmation(confirmation);
    VoiceWorkflowPlanRetryError retry;
    retry.runID = QUuid::createUuid();
    retry.response = confirmation.response;
    retry.steps = confirmation.steps;
    retry.startedAt = now;
    f.panels.setPendingVoiceWorkflowPlanRetry(retry);
    changeAccount(f);
    EXPECT_FALSE(f.panels.pendingVoiceWorkflowPlanConfirmation());
    EXPECT_FALSE(f.panels.pendingVoiceWorkflowPlanRetry());
    EXPECT_EQ(f.store.entry(plan.runID)->errorCode, QStringLiteral("session_changed"));
    EXPECT_EQ(f.store.entry(retry.runID)->errorCode, QStringLiteral("retry_dismissed"));
    EXPECT_FALSE(f.hud.currentPresentation());
}

// The session changes while nothing of a workflow is open, as when a recording's token request
// makes the first guest: the recording it shows is not the workflow's to hide.
TEST(VoiceWorkflowSessionChange, WithNoWorkflowOpenTheStatusHUDKeepsWhatItShows)
{
    Fixture f;
    StatusHUDController::Presentation recording;
    recording.kind = StatusHUDController::Kind::recording;
    recording.title = QStringLiteral("Recording");
    recording.lifecycleID = QStringLiteral("voice-capture-1");
    f.hud.show(recording);
    changeAccount(f);
    ASSERT_TRUE(f.hud.currentPresentation()) << "the recording's HUD stays";
    EXPECT_EQ(f.hud.currentPresentation()->lifecycleID, recording.lifecycleID);

    // With a run open the HUD is the workflow's and goes with it.
    const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    f.open(session);
    f.hud.show(recording);
    changeAccount(f);
    EXPECT_FALSE(f.hud.currentPresentation());
}

} // namespace session_change_test
} // namespace venkal
