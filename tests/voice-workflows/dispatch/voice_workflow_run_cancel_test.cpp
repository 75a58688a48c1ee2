// Ending a running workflow over the real run store: the skipped steps of a contract run, the
// closing entry and analytics, the panel that says what was created, and a write that may have
// happened never reported as nothing.

#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace run_cancel_test {

using execution_test::Fixture;
using execution_test::integerOf;
using execution_test::textOf;
using session_test::contractSession;
using session_test::legacySession;
using session_test::readyStep;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Status = VoiceWorkflowRunStatus;
using Answer = testing::ScriptedVoiceWorkflowStepWriter::Answer;

TEST(VoiceWorkflowRunCancel, TheClosingEntryPanelAndAnalyticsSayWhatWasCreated)
{
    struct Case {
        const char* name;
        bool contract;
        QList<std::pair<QString, Ledger>> ledger;
        Status status;
        QString completion;
        QString aggregate;
        QString title;
        QString detail;
        int skipped;
    };
    const std::vector<Case> cases {
        { "contract, one of three written", true, { { "a", Ledger::dispatched } }, Status::partiallyDispatched,
            QStringLiteral("partially_succeeded"), QStringLiteral("partially_completed"), QStringLiteral("Finished, partly completed"),
            QStringLiteral("1 item(s) completed; the rest were not created."), 2 },
        { "contract, nothing written", true, {}, Status::canceled, QStringLiteral("canceled"), QStringLiteral("canceled"),
            QStringLiteral("Finished"), QStringLiteral("Nothing was created. You can enter the instruction again."), 3 },
        { "contract, one uncertain", true, { { "a", Ledger::outcomeUnknown } }, Status::outcomeUnknown,
            QStringLiteral("outcome_unknown"), QStringLiteral("unknown"), QStringLiteral("The result is still unknown"), {}, 2 },
        { "plain, nothing written", false, {}, Status::canceled, QStringLiteral("canceled"), {}, QStringLiteral("Finished"),
            QStringLiteral("Nothing was created. You can enter the instruction again."), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const QList<VoiceWorkflowPlanStep> steps { readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) };
        const VoiceWorkflowExecutionSession session = c.contract ? contractSession(steps) : legacySession(steps);
        f.open(session);
        for (const auto& [id, status] : c.ledger)
            f.record(session.runID, id, 0, status);
        f.coordinator->cancelVoiceWorkflowExecutionSession(session.runID);

        EXPECT_FALSE(f.pending());
        EXPECT_EQ(f.store.entry(session.runID)->status, c.status);
        EXPECT_EQ(f.store.entry(session.runID)->errorCode, QStringLiteral("user_finished_recovery"));
        int skipped = 0;
        for (const auto& entry : f.store.stepLedgerEntries(session.runID)) {
            if (entry.status == Ledger::skipped) {
                ++skipped;
                EXPECT_EQ(entry.errorCode, QStringLiteral("user_canceled"));
            }
        }
        EXPECT_EQ(skipped, c.skipped);
        const auto completed = f.eventsNamed("workflow_completed");
        ASSERT_EQ(completed.size(), 1);
        EXPECT_EQ(textOf(completed.first(), "status"), c.completion);
        const auto finished = f.eventsNamed("vc_run_finished");
        ASSERT_EQ(finished.size(), c.contract ? 1 : 0);
        if (c.contract) {
            EXPECT_EQ(textOf(finished.first(), "aggregate_terminal"), c.aggregate);
        }
        EXPECT_EQ(f.shown().title, c.title);
        if (!c.detail.isEmpty()) {
            EXPECT_EQ(f.shown().detail, c.detail);
        }
        EXPECT_TRUE(f.shown().showsDetail) << "what was created is drawn, not only the title";
        EXPECT_FALSE(f.panels.homeWorkflowActivityProjectionTracker().scopesByRunID.contains(session.runID));
    }
}

TEST(VoiceWorkflowRunCancel, ACancelWhileTheRequestIsOutEndsUnknown)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    f.panels.setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::requestIssued(session.runID, QStringLiteral("Todoist")));
    f.coordinator->cancelVoiceWorkflowExecutionSession(session.runID);
    EXPECT_EQ(f.store.entry(session.runID)->status, Status::outcomeUnknown);
    EXPECT_NE(f.shown().detail, QStringLiteral("Nothing was created. You can enter the instruction again."));
    EXPECT_EQ(textOf(f.eventsNamed("workflow_completed").first(), "status"), QStringLiteral("outcome_unknown"));
}

TEST(VoiceWorkflowRunCancel, AStaleCancelOrAClosedRunKeepsWhatIsThere)
{
    // Another run: the session stays, and its panel is shown again.
    {
        Fixture f;
        VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
        session.setRecovery(VoiceWorkflowExecutionRecoveryKind::rateLimited, std::nullopt, QStringLiteral("Later."));
        f.open(session);
        f.coordinator->cancelVoiceWorkflowExecutionSession(QUuid::createUuid());
        EXPECT_TRUE(f.pending());
        EXPECT_FALSE(f.store.entry(session.runID));
        EXPECT_EQ(f.status.statusMessage(), QStringLiteral("Later."));
    }
    // A closed run keeps its entry and is not reported again, but its questions close.
    {
        Fixture f;
        VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
        session.setRecovery(VoiceWorkflowExecutionRecoveryKind::rateLimited, std::nullopt, QStringLiteral("Later."));
        f.open(session);
        VoiceWorkflowRunEntry closed;
        closed.id = session.runID;
        closed.createdAt = closed.updatedAt = session_test::now;
        closed.status = Status::failed;
        f.store.append(closed);
        f.coordinator->cancelVoiceWorkflowExecutionSession(session.runID);
        EXPECT_FALSE(f.pending());
        EXPECT_EQ(f.store.entry(session.runID)->status, Status::failed);
        EXPECT_TRUE(f.eventsNamed("workflow_completed").isEmpty());
        EXPECT_EQ(f.shown().title, QStringLiteral("Finished"));
    }
}

} // namespace run_cancel_test
} // namespace venkal
