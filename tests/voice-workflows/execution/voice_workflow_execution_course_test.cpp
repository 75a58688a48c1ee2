// The user's course after a stop (the decision after an uncertain write, Retry, the continuation
// past the step limit) and the recovery panel that offers it.

#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/clarification/voice_workflow_outcome_hud_projection.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"

#include <gtest/gtest.h>

namespace venkal {
namespace execution_course_test {

using execution_test::Fixture;
using execution_test::integerOf;
using execution_test::textOf;
using session_test::contractSession;
using session_test::legacySession;
using session_test::now;
using session_test::readyStep;
using session_test::withReceipt;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Kind = VoiceWorkflowExecutionRecoveryKind;
using DecisionKind = VoiceWorkflowUnknownOutcomeDecisionKind;

const StatusHUDController::Action* actionTitled(const StatusHUDController::Presentation& p, const QString& title)
{
    for (const auto& action : p.actions) {
        if (action.title == title)
            return &action;
    }
    return nullptr;
}

QStringList titles(const StatusHUDController::Presentation& p)
{
    QStringList result;
    for (const auto& action : p.actions)
        result.append(action.title);
    return result;
}

// A v2 run whose first of three independent steps may have been written: the loop stops in the
// unknown-outcome recovery with its gate.
VoiceWorkflowExecutionSession uncertainRun(Fixture& f)
{
    VoiceWorkflowExecutionSession session
        = contractSession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) });
    f.open(session);
    f.writer->script("a",
        testing::ScriptedVoiceWorkflowStepWriter::Answer::failedAfterSending(CaughtError(VoiceWorkflowClientError {})));
    f.advance(session.runID);
    return session;
}

TEST(VoiceWorkflowUnknownOutcomeDecision, StopRemainingSkipsTheRestAndEndsUnknown)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = uncertainRun(f);
    ASSERT_TRUE(f.pending() && f.pending()->unknownOutcomeGate) << "the loop stops at the gate";
    EXPECT_EQ(f.writer->writes, QStringList { "a" });
    ASSERT_TRUE(actionTitled(f.shown(), "Stop remaining"));
    EXPECT_FALSE(actionTitled(f.shown(), "Retry"));

    actionTitled(f.shown(), "Stop remaining")->handler();
    int skipped = 0;
    for (const QString& id : { QStringLiteral("b"), QStringLiteral("c") }) {
        const auto entry = f.store.stepLedgerEntry(session.runID, id);
        if (!entry)
            continue; // not named by the decision
        ++skipped;
        EXPECT_EQ(entry->status, Ledger::skipped);
        EXPECT_EQ(entry->errorCode, QStringLiteral("stopped_after_unknown"));
        EXPECT_EQ(entry->createdAt, entry->updatedAt);
    }
    EXPECT_GT(skipped, 0);
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->status, Ledger::outcomeUnknown) << "never touched";
    EXPECT_EQ(f.trackedTasks, 1);
    EXPECT_EQ(f.writer->writes, QStringList { "a" }) << "nothing is written after a stop";
    EXPECT_FALSE(f.pending());
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::outcomeUnknown);
}

TEST(VoiceWorkflowUnknownOutcomeDecision, ContinueUnrelatedWritesOnlyTheUnrelatedSteps)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = uncertainRun(f);
    ASSERT_TRUE(f.pending());
    ASSERT_FALSE(f.pending()->eligibleUnrelatedOutcomeStepIDs.isEmpty()) << "b and c are unrelated to a";
    ASSERT_TRUE(actionTitled(f.shown(), "Continue unrelated"));
    const int ledgerSize = f.store.loadStepLedger().size();
    actionTitled(f.shown(), "Continue unrelated")->handler();
    EXPECT_EQ(f.writer->writes.count("a"), 1);
    EXPECT_GT(f.store.loadStepLedger().size(), ledgerSize);
    for (const auto& entry : f.store.stepLedgerEntries(session.runID))
        EXPECT_NE(entry.status, Ledger::skipped);
}

// The question after an uncertain write is fixed text that names no app: what to check follows
// the outcomes, in the interface language, also once the loop has built the question's gate
// anew. It is the connector's own words on that write when it had any (the desktop store that did
// not answer), else the text that names the write's destination.
TEST(VoiceWorkflowUnknownOutcomeDecision, TheQuestionIsFollowedByWhatToCheckForThatWrite)
{
    using ClientCase = VoiceWorkflowClientError::Case;
    struct Case {
        const char* name;
        InterfaceLanguage language;
        CaughtError error;
        QString words;
    };
    const MCPClientManagerError calendar = MCPClientManagerError::sentRequestUnanswered(QStringLiteral("Evolution Data Server"));
    const MCPClientManagerError notes = MCPClientManagerError::sentRequestUnanswered(QStringLiteral("Gnote"));
    const Case cases[] = {
        { "a desktop store that did not answer", InterfaceLanguage::english, CaughtError(calendar),
            calendar.message(InterfaceLanguage::english) },
        { "the same in German", InterfaceLanguage::german, CaughtError(notes), notes.message(InterfaceLanguage::german) },
        { "an error of no connector", InterfaceLanguage::english,
            CaughtError(PlatformErrorDescription { QStringLiteral("socket 0x7f closed") }),
            VoiceWorkflowClientError { ClientCase::outcomeUnknown, QStringLiteral("Todoist") }.message(InterfaceLanguage::english) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.language = c.language;
        VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        f.writer->script("a", testing::ScriptedVoiceWorkflowStepWriter::Answer::failedAfterSending(c.error));
        f.advance(session.runID);
        ASSERT_TRUE(f.pending() && f.pending()->unknownOutcomeGate) << "the loop stops at the gate";
        ASSERT_FALSE(c.words.isEmpty());
        const QString expected = VoiceWorkflowUnknownOutcomeHUDCopy::localized(c.language).detail + QStringLiteral("\n\n")
            + voice_workflow_execution_texts::outcomeSummary(session.response.workflow.steps,
                f.coordinator->voiceWorkflowExecutionLedgerStatuses(session.runID), {}, c.language)
            + QStringLiteral("\n\n") + c.words;
        EXPECT_EQ(f.shown().detail, expected);
        EXPECT_EQ(f.status.statusMessage(), expected);
        EXPECT_EQ(f.writer->writes, QStringList { "a" });
    }
}

TEST(VoiceWorkflowUnknownOutcomeDecision, RefusedWithoutAGateAndForAnotherRun)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    f.open(session);
    f.coordinator->resolveVoiceWorkflowUnknownOutcome(session.runID, DecisionKind::stopRemaining);
    EXPECT_FALSE(f.store.loadUnknownOutcomeDecision());
    EXPECT_EQ(f.coordinator->restoreCount(), 1);
    EXPECT_EQ(f.trackedTasks, 0);

    const VoiceWorkflowExecutionSession uncertain = uncertainRun(f);
    const int before = f.coordinator->restoreCount();
    f.coordinator->resolveVoiceWorkflowUnknownOutcome(QUuid::createUuid(), DecisionKind::stopRemaining);
    EXPECT_EQ(f.coordinator->restoreCount(), before + 1);
    EXPECT_EQ(f.trackedTasks, 0);
    EXPECT_TRUE(f.pending()->unknownOutcomeGate);
}

// The stop decision's ledger writes go through the store's cap: with 400 entries of which the
// oldest are writes that may have happened, those stay and settled entries make room.
TEST(VoiceWorkflowUnknownOutcomeDecision, StopKeepsUncertainEntriesOfAFullLedger)
{
    Fixture f;
    const QUuid older = QUuid::createUuid();
    for (int i = 0; i < 400; ++i)
        f.record(older, QStringLiteral("old-%1").arg(i), i, i < 3 ? Ledger::outcomeUnknown : Ledger::dispatched);
    const VoiceWorkflowExecutionSession session = uncertainRun(f);
    ASSERT_TRUE(f.pending() && f.pending()->unknownOutcomeGate);
    f.coordinator->resolveVoiceWorkflowUnknownOutcome(session.runID, DecisionKind::stopRemaining);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(f.store.stepLedgerEntry(older, QStringLiteral("old-%1").arg(i))) << i;
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->status, Ledger::outcomeUnknown);
    EXPECT_LE(f.store.loadStepLedger().size(), 400);
}

TEST(VoiceWorkflowRetry, ClearsTheRecoveryOrReplansFromText)
{
    {
        Fixture f;
        VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
        session.setRecovery(Kind::policyBlocked, QStringLiteral("a"), "blocked", false);
        f.open(session);
        f.coordinator->retryVoiceWorkflowExecutionSession(session.runID);
        EXPECT_EQ(f.trackedTasks, 1);
        EXPECT_EQ(f.writer->writes, QStringList { "a" }) << "whatever the kind, a plan with steps runs again";
    }
    {
        Fixture f;
        VoiceWorkflowExecutionSession session = legacySession({});
        session.setRecovery(Kind::rateLimited, std::nullopt, "slow");
        session.recovery->input = QStringLiteral("  \n");
        session.recovery->validationMessage = QStringLiteral("bad");
        f.open(session);
        f.coordinator->retryVoiceWorkflowExecutionSession(session.runID);
        EXPECT_EQ(f.trackedTasks, 1) << "the revision task plans the run from the transcript";
        EXPECT_TRUE(f.writer->writes.isEmpty());
        ASSERT_TRUE(f.pending()->recovery);
        EXPECT_EQ(f.pending()->recovery->input, session.response.transcript);
        EXPECT_NE(f.pending()->recovery->validationMessage, QStringLiteral("bad"));
    }
    {
        Fixture f;
        VoiceWorkflowExecutionSession session = legacySession({});
        session.setRecovery(Kind::missingInformation, std::nullopt, "what");
        f.open(session);
        f.coordinator->retryVoiceWorkflowExecutionSession(session.runID);
        EXPECT_EQ(f.trackedTasks, 1);
    }
    {
        Fixture f;
        f.coordinator->retryVoiceWorkflowExecutionSession(QUuid::createUuid());
        EXPECT_EQ(f.coordinator->restoreCount(), 1);
        EXPECT_EQ(f.trackedTasks, 0);
    }
}

TEST(VoiceWorkflowOverflow, DeclinedWithoutAContinuation)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    session.setRecovery(Kind::retryableFailure, QStringLiteral("a"), "x");
    f.open(session);
    f.coordinator->continueVoiceWorkflowOverflow(session.runID);
    EXPECT_EQ(f.trackedTasks, 0);
    EXPECT_EQ(f.coordinator->restoreCount(), 1);
    EXPECT_EQ(f.pending()->recovery->kind, Kind::retryableFailure);
}

TEST(VoiceWorkflowRecoveryPanel, ActionsRowsAndTheTextField)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 4) });
    session.setRecovery(Kind::connectorUnavailable, QStringLiteral("c"), "Connect it.");
    f.open(session);
    f.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
    const auto& p = f.shown();
    EXPECT_EQ(p.kind, StatusHUDController::Kind::error);
    EXPECT_EQ(p.lifecycleID, QStringLiteral("voice_workflow_execution_recovery_") + session.runID.toString(QUuid::WithoutBraces));
    EXPECT_TRUE(p.requestsKeyWindow);
    EXPECT_EQ(titles(p).mid(0, 2), (QStringList { "Finish ⎋", "Retry" }));
    ASSERT_EQ(p.candidateRows.size(), 1) << "the recovery names one step";
    EXPECT_TRUE(p.candidateRows[0].title.startsWith("5. "));
    EXPECT_FALSE(p.candidateRows[0].iconFallbackText.isEmpty());
    EXPECT_EQ(f.status.statusMessage(), QStringLiteral("Connect it."));
    ASSERT_TRUE(p.textInput);
    EXPECT_TRUE(p.textInput->autoFocus);

    // Typing changes the recovery's input and clears its validation message.
    p.textInput->onTextChange(QStringLiteral("add milk"));
    EXPECT_EQ(f.pending()->recovery->input, QStringLiteral("add milk"));
    EXPECT_FALSE(f.pending()->recovery->validationMessage);

    // A panel drawn for this run changes nothing of a newer one.
    const auto stale = p;
    VoiceWorkflowExecutionSession newer = legacySession({ readyStep("x", 0) });
    newer.setRecovery(Kind::retryableFailure, std::nullopt, "newer");
    f.open(newer);
    const int restored = f.coordinator->restoreCount();
    stale.textInput->onTextChange(QStringLiteral("typed into the old panel"));
    actionTitled(stale, "Finish ⎋")->handler();
    EXPECT_EQ(f.pending()->runID, newer.runID);
    EXPECT_TRUE(f.pending()->recovery->input.isEmpty());
    EXPECT_GE(f.coordinator->restoreCount(), restored + 2);
    EXPECT_FALSE(f.store.entry(newer.runID));

    // Gone coordinator: the stale callbacks do nothing.
    f.coordinator.reset();
    stale.textInput->onTextChange(QStringLiteral("late"));
    actionTitled(stale, "Retry")->handler();
}

TEST(VoiceWorkflowRecoveryPanel, FinishEndsTheRunAndRowsListEveryStepWhenNoneIsNamed)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    session.setRecovery(Kind::invalidPlan, QStringLiteral("gone"), "Run it again.");
    f.open(session);
    f.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
    EXPECT_EQ(f.shown().candidateRows.size(), 2);
    EXPECT_FALSE(actionTitled(f.shown(), "Retry"));
    EXPECT_TRUE(f.coordinator->voiceWorkflowPlanRows({}, std::nullopt).isEmpty());
    actionTitled(f.shown(), "Finish ⎋")->handler();
    EXPECT_FALSE(f.pending());
    const auto entry = f.store.entry(session.runID);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, VoiceWorkflowRunStatus::canceled);
    ASSERT_EQ(f.eventsNamed("workflow_completed").size(), 1);
}

} // namespace execution_course_test
} // namespace venkal
