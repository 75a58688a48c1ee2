// The effect loop over the real session and run store, with a scripted writer: one write per
// step, the failure table, cancels during a write, and the loop's own recoveries.

#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/connector_failure.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace execution_loop_test {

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
using Answer = testing::ScriptedVoiceWorkflowStepWriter::Answer;
using ClientCase = VoiceWorkflowClientError::Case;

VoiceWorkflowClientError clientError(ClientCase errorCase)
{
    VoiceWorkflowClientError error;
    error.errorCase = errorCase;
    error.name = QStringLiteral("Todoist");
    return error;
}

TEST(VoiceWorkflowEffectLoop, FiveStepsEachWrittenOnceThenDone)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = contractSession(
        { readyStep("a", 0), readyStep("b", 1), readyStep("c", 2), readyStep("d", 3), readyStep("e", 4) });
    f.open(session);
    f.writer->script("c", Answer::accepted());
    f.advance(session.runID);

    EXPECT_EQ(f.writer->writes, (QStringList { "a", "b", "c", "d", "e" }));
    for (const QString id : { "a", "b", "c", "d", "e" })
        EXPECT_EQ(f.store.stepLedgerEntry(session.runID, id)->status, Ledger::dispatched) << id.toStdString();
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "c")->effectTerminal, VoiceCommandEffectTerminal::accepted);
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->backendRunID, QStringLiteral("backend-run-1"));
    EXPECT_FALSE(f.pending());
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::dispatched);
    EXPECT_EQ(f.shown().title, QStringLiteral("Done"));
    ASSERT_EQ(f.eventsNamed("vc_run_finished").size(), 1);
    EXPECT_EQ(textOf(f.eventsNamed("vc_run_finished")[0], "aggregate_terminal"), QStringLiteral("created_and_accepted"));

    // Entering again for the finished run changes nothing and writes nothing.
    f.advance(session.runID);
    EXPECT_EQ(f.writer->writes.size(), 5);
    EXPECT_EQ(f.coordinator->restoreCount(), 1);
}

TEST(VoiceWorkflowEffectLoop, AnotherRunIsNotTouched)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    session.setRecovery(VoiceWorkflowExecutionRecoveryKind::rateLimited, std::nullopt, QStringLiteral("Later."));
    f.open(session);
    f.advance(QUuid::createUuid());
    EXPECT_TRUE(f.writer->writes.isEmpty());
    EXPECT_EQ(f.coordinator->restoreCount(), 1);
    ASSERT_TRUE(f.pending());
    EXPECT_EQ(f.pending()->recovery, session.recovery);
    EXPECT_EQ(f.status.statusMessage(), QStringLiteral("Later.")) << "the pending run's panel is shown again";
}

struct FailureCase {
    const char* name;
    std::function<CaughtError()> error;
    bool sent;
    bool quickCommand;
    Kind kind;
    bool retry;
};

// A failed write: the step's ledger status, the recovery kind and Retry. Whatever the error,
// a write that may have taken effect becomes an unknown outcome that is never offered again.
TEST(VoiceWorkflowEffectLoop, FailedWritesBecomeTheirRecoveries)
{
    const QList<FailureCase> cases {
        { "connector unavailable", [] { return CaughtError(clientError(ClientCase::connectorUnavailable)); }, false, false,
            Kind::connectorUnavailable, true },
        { "binding, quick command", [] { return CaughtError(clientError(ClientCase::invalidDestinationBinding)); }, false,
            true, Kind::invalidPlan, false },
        { "binding, other run", [] { return CaughtError(clientError(ClientCase::invalidDestinationBinding)); }, false,
            false, Kind::missingInformation, false },
        { "catalog, quick command", [] { return CaughtError(clientError(ClientCase::catalogChanged)); }, false, true,
            Kind::connectorUnavailable, false },
        { "catalog, other run", [] { return CaughtError(clientError(ClientCase::catalogChanged)); }, false, false,
            Kind::connectorUnavailable, true },
        { "no tools", [] { return CaughtError(clientError(ClientCase::noTools)); }, false, false, Kind::retryableFailure, true },
        { "partial", [] {
             VoiceWorkflowClientError e = clientError(ClientCase::partialWorkflowFailure);
             e.recoveryKind = QStringLiteral("policy_blocked");
             e.retryable = false;
             return CaughtError(e);
         }, false, false, Kind::policyBlocked, false },
        { "401 before the item", [] { return CaughtError(MCPClientManagerError::httpError(401, "no")); }, true, false,
            Kind::authenticationRequired, false },
        { "missing credential", [] { return CaughtError(MCPClientManagerError::missingCredential("Todoist")); }, false, false,
            Kind::connectorUnavailable, false },
        { "429 refused", [] { return CaughtError(MCPClientManagerError::httpError(429, "slow")); }, true, false,
            Kind::rateLimited, true },
        { "500 after sending", [] { return CaughtError(MCPClientManagerError::httpError(500, "oops")); }, true, false,
            Kind::outcomeUnknown, false },
        { "unreadable reply", [] { return CaughtError(MCPClientManagerError::invalidResponse("garbage")); }, true, false,
            Kind::outcomeUnknown, false },
        { "retryable error after sending", [] { return CaughtError(clientError(ClientCase::connectorUnavailable)); }, true,
            false, Kind::outcomeUnknown, false },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        VoiceWorkflowExecutionSession session = c.quickCommand ? contractSession({ readyStep("a", 0), readyStep("b", 1) })
                                                               : legacySession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        f.writer->script("a", c.sent ? Answer::failedAfterSending(c.error()) : Answer::failedBeforeSending(c.error()));
        f.advance(session.runID);

        const bool unknown = c.kind == Kind::outcomeUnknown;
        EXPECT_EQ(f.writer->writes.count("a"), 1) << "a write is never sent again";
        // Steps unrelated to an uncertain write may go on; after a clean failure nothing does.
        if (!unknown) {
            EXPECT_EQ(f.writer->writes, QStringList { "a" });
        }
        const auto entry = f.store.stepLedgerEntry(session.runID, "a");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->status, unknown ? Ledger::outcomeUnknown : Ledger::failed);
        if (unknown) {
            // Either the run waits in its unknown-outcome recovery, or it ended as unknown.
            const auto pending = f.pending();
            if (pending) {
                ASSERT_TRUE(pending->recovery);
                EXPECT_EQ(pending->recovery->kind, Kind::outcomeUnknown);
                EXPECT_FALSE(pending->recovery->allowsRetry);
                EXPECT_TRUE(pending->deferredOutcomeStepIDs.contains("a"));
                for (const auto& action : f.shown().actions)
                    EXPECT_NE(action.title, QStringLiteral("Retry"));
            } else {
                EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::outcomeUnknown);
            }
            continue;
        }
        const auto pending = f.pending();
        ASSERT_TRUE(pending && pending->recovery);
        EXPECT_EQ(pending->recovery->kind, c.kind);
        EXPECT_EQ(pending->recovery->allowsRetry, c.retry);
        EXPECT_EQ(pending->recovery->stepID, QStringLiteral("a"));
        EXPECT_FALSE(pending->recovery->message.isEmpty());
        const auto run = f.store.entry(session.runID);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, VoiceWorkflowRunStatus::awaitingUser);
        EXPECT_TRUE(run->errorCode && !run->errorCode->isEmpty());
        EXPECT_EQ(f.shown().kind, StatusHUDController::Kind::error);
        EXPECT_EQ(f.status.statusMessage().isEmpty(), false);
    }
}

TEST(VoiceWorkflowEffectLoop, ARunCancelledDuringItsWriteStaysCancelled)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    Answer answer = Answer::failedAfterSending(CaughtError(MCPClientManagerError::httpError(503, "down")));
    answer.during = [&] { f.coordinator->cancelVoiceWorkflowExecutionSession(session.runID); };
    f.writer->script("a", answer);
    f.advance(session.runID);
    EXPECT_EQ(f.writer->writes, QStringList { "a" });
    EXPECT_FALSE(f.pending()) << "no recovery is stored for a cancelled run";
    // Cancelled while its request was out: what it wrote is unknown, never "nothing".
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::outcomeUnknown);
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->status, Ledger::outcomeUnknown);
}

// A ledger that loses the record of a write would have the same step dispatched again on
// every pass: one call writes a step at most once and stops in a retryable recovery.
// Defaults that lose every step-ledger write after the first `kept` ones.
class ForgetfulDefaults final : public UserDefaults {
public:
    explicit ForgetfulDefaults(int kept) : m_kept(kept) {}
    QVariant object(const QString& key) const override { return m_inner.object(key); }
    void set(const QString& key, const QVariant& value) override
    {
        if (key == VoiceWorkflowRunStore::stepLedgerKey && m_kept-- <= 0) {
            m_inner.remove(key);
            return;
        }
        m_inner.set(key, value);
    }
    void remove(const QString& key) override { m_inner.remove(key); }
    QStringList keys() const override { return m_inner.keys(); }
    void synchronize() override {}

private:
    InMemoryUserDefaults m_inner;
    int m_kept;
};

TEST(VoiceWorkflowEffectLoop, OneCallNeverWritesAStepTwice)
{
    Fixture f(std::make_shared<ForgetfulDefaults>(1));
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    f.advance(session.runID);
    EXPECT_EQ(f.writer->writes.count("a"), 1);
    ASSERT_TRUE(f.pending() && f.pending()->recovery);
    EXPECT_EQ(f.pending()->recovery->kind, Kind::retryableFailure);
    EXPECT_TRUE(f.pending()->recovery->allowsRetry);
    EXPECT_EQ(f.pending()->recovery->message,
        QStringLiteral("Execution state changed. Retry or enter a complete new instruction to continue."));
}

TEST(VoiceWorkflowEffectLoop, AStepTheLedgerHoldsAsWrittenIsNotSentAgain)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    f.open(session);
    f.record(session.runID, "a", 0, Ledger::dispatching);
    const auto outcome = testing::resultOf(f.coordinator->dispatchVoiceWorkflowPlanSteps(
        session.response.workflow.steps, session.response, session.runID, std::nullopt));
    EXPECT_FALSE(outcome.completed);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(f.writer->writes.isEmpty());
}

TEST(VoiceWorkflowEffectLoop, PanelsAndTheSessionStoredFirst)
{
    Fixture f;
    VoiceWorkflowPlanStep confirm = readyStep("a", 0);
    confirm.requiresConfirmation = true;
    VoiceWorkflowExecutionSession session = legacySession({ confirm });
    f.open(session);
    int stores = 0;
    QObject::connect(&f.panels, &HubPanelState::pendingVoiceWorkflowExecutionSessionChanged, [&] { ++stores; });
    f.advance(session.runID);
    EXPECT_TRUE(f.writer->writes.isEmpty());
    EXPECT_GE(stores, 1) << "the session after nextEffect is stored before the panel opens";
    EXPECT_TRUE(f.panels.pendingVoiceWorkflowPlanConfirmation() || f.panels.pendingVoiceWorkflowFieldClarification()
        || (f.pending() && f.pending()->recovery));
}

} // namespace execution_loop_test
} // namespace venkal
