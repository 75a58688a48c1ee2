// A step failure once part of the run is written: the error the dispatch reports says how many
// steps are done, keeps the failure's own text, and carries the recovery and Retry of that
// failure; an unknown outcome and a failure before any written step stay as they are.

#include "app/actions/content_action_effect_ledger_error.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/dispatch/voice_workflow_step_failure.h"

#include <gtest/gtest.h>

namespace venkal {
namespace partial_failure_test {

using execution_test::Fixture;
using session_test::contractSession;
using session_test::legacySession;
using session_test::readyStep;
using Answer = testing::ScriptedVoiceWorkflowStepWriter::Answer;
using ClientCase = VoiceWorkflowClientError::Case;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Outcome = VoiceWorkflowExecutionCoordinator::DispatchOutcome;

VoiceWorkflowClientError clientError(ClientCase errorCase)
{
    VoiceWorkflowClientError error;
    error.errorCase = errorCase;
    error.name = QStringLiteral("Todoist");
    return error;
}

const VoiceWorkflowClientError* partialOf(const CaughtError& error)
{
    const auto* client = error.as<VoiceWorkflowClientError>();
    return client && client->errorCase == ClientCase::partialWorkflowFailure ? client : nullptr;
}

const VoiceWorkflowClientError* partialOf(const std::optional<CaughtError>& error)
{
    return error ? partialOf(*error) : nullptr;
}

// The same kind of error with the same case: what the wrapping must hand back untouched.
bool sameError(const CaughtError& a, const CaughtError& b)
{
    if (a.value().index() != b.value().index() || voiceWorkflowAnalyticsErrorCode(a) != voiceWorkflowAnalyticsErrorCode(b))
        return false;
    const auto* clientA = a.as<VoiceWorkflowClientError>();
    const auto* clientB = b.as<VoiceWorkflowClientError>();
    return !clientA || (clientB && *clientA == *clientB);
}

TEST(VoiceWorkflowPartialFailure, EachErrorKindCarriesItsRecoveryAndRetry)
{
    struct Row {
        const char* name;
        std::function<CaughtError()> error;
        bool bindsDestination;
        const char* kind;
        bool retryable;
    };
    const std::vector<Row> rows {
        { "connector unavailable", [] { return CaughtError(clientError(ClientCase::connectorUnavailable)); }, true,
            "connector_unavailable", true },
        { "catalog changed, frozen route", [] { return CaughtError(clientError(ClientCase::catalogChanged)); }, true,
            "connector_unavailable", false },
        { "catalog changed, free route", [] { return CaughtError(clientError(ClientCase::catalogChanged)); }, false,
            "connector_unavailable", true },
        { "binding, frozen route", [] { return CaughtError(clientError(ClientCase::invalidDestinationBinding)); }, true,
            "invalid_plan", false },
        { "binding, free route", [] { return CaughtError(clientError(ClientCase::invalidDestinationBinding)); }, false,
            "missing_information", false },
        { "an earlier partial failure",
            [] {
                VoiceWorkflowClientError inner = clientError(ClientCase::partialWorkflowFailure);
                inner.recoveryKind = QStringLiteral("policy_blocked");
                inner.retryable = false;
                return CaughtError(inner);
            },
            false, "policy_blocked", false },
        { "auto write disabled", [] { return CaughtError(clientError(ClientCase::autoWriteDisabled)); }, true,
            "retryable_failure", true },
        { "no connectors", [] { return CaughtError(clientError(ClientCase::noConnectors)); }, false, "retryable_failure", true },
        { "no tools", [] { return CaughtError(clientError(ClientCase::noTools)); }, false, "retryable_failure", true },
        { "no candidates", [] { return CaughtError(clientError(ClientCase::noCandidates)); }, false, "retryable_failure", true },
        { "401", [] { return CaughtError(MCPClientManagerError::httpError(401, "no")); }, false, "authentication_required",
            false },
        { "403", [] { return CaughtError(MCPClientManagerError::httpError(403, "no")); }, false, "access_denied", false },
        { "429", [] { return CaughtError(MCPClientManagerError::httpError(429, "slow")); }, false, "rate_limited", true },
        { "calendar time missing",
            [] { return CaughtError(MCPClientManagerError::plain(MCPClientManagerError::Case::calendarTimeMissingOrAmbiguous)); },
            false, "policy_blocked", false },
        { "missing credential", [] { return CaughtError(MCPClientManagerError::missingCredential("Todoist")); }, false,
            "connector_unavailable", false },
        { "effect ledger scope", [] { return CaughtError(ContentActionEffectLedgerError::invalidScope); }, true,
            "retryable_failure", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CaughtError wrapped
            = voiceWorkflowPartialFailure(row.error(), 2, 3, QStringLiteral("The server said no."), row.bindsDestination);
        const auto* partial = partialOf(wrapped);
        ASSERT_TRUE(partial);
        EXPECT_EQ(partial->completedSteps, 2);
        EXPECT_EQ(partial->total, 3);
        EXPECT_EQ(partial->underlyingMessage, QStringLiteral("The server said no."));
        EXPECT_EQ(partial->recoveryKind, QString::fromLatin1(row.kind));
        EXPECT_EQ(partial->retryable, row.retryable);
        // Nothing written yet: the failure is reported bare.
        EXPECT_TRUE(sameError(voiceWorkflowPartialFailure(row.error(), 0, 3, QStringLiteral("x"), row.bindsDestination), row.error()));
    }
    // An unknown outcome may itself be a written step: it is never folded into the counts.
    const CaughtError unknown(clientError(ClientCase::outcomeUnknown));
    EXPECT_TRUE(sameError(voiceWorkflowPartialFailure(unknown, 2, 3, QStringLiteral("x"), false), unknown));
}

TEST(VoiceWorkflowPartialFailure, AFailureAfterAWrittenStepIsReportedWithTheCountsOfTheRun)
{
    struct Row {
        const char* name;
        bool frozenRoute;
        // Steps the ledger holds as written before the call, and the list the call is given.
        QStringList writtenBefore;
        QStringList list;
        Answer answerB;
        std::function<void(Fixture&)> before;
        int completed;
        const char* kind;
        bool retryable;
    };
    const std::vector<Row> rows {
        { "second step refused after the first was written", false, {}, { "a", "b" },
            Answer::failedAfterSending(CaughtError(MCPClientManagerError::httpError(429, "slow"))), nullptr, 1,
            "rate_limited", true },
        { "a retry list without the written step counts the run's written steps", false, { "a" }, { "b" },
            Answer::failedAfterSending(CaughtError(MCPClientManagerError::httpError(401, "no"))), nullptr, 1,
            "authentication_required", false },
        { "a frozen route whose live catalog moved on after the first write", true, {}, { "a", "b" }, Answer::created(),
            [](Fixture& f) { f.toolCatalogReply.first().toolName = QStringLiteral("create_task_v2"); }, 1,
            "connector_unavailable", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        const QList<VoiceWorkflowPlanStep> plan { readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) };
        const VoiceWorkflowExecutionSession session = row.frozenRoute ? contractSession(plan) : legacySession(plan);
        f.open(session);
        for (const QString& id : row.writtenBefore)
            f.record(session.runID, id, id == "a" ? 0 : 1, Ledger::dispatched, VoiceCommandEffectTerminal::created);
        Answer answerA = Answer::created();
        if (row.before)
            answerA.during = [&] { row.before(f); };
        f.writer->script("a", answerA);
        f.writer->script("b", row.answerB);
        QList<VoiceWorkflowPlanStep> list;
        for (const VoiceWorkflowPlanStep& step : plan)
            if (row.list.contains(step.id))
                list.append(step);
        const Outcome outcome = testing::resultOf(f.coordinator->dispatchVoiceWorkflowPlanSteps(
            list, session.response, session.runID, session.agentID, VoiceWorkflowExecutionCoordinator::DispatchOptions {}));

        EXPECT_FALSE(outcome.completed);
        const auto* partial = partialOf(outcome.error);
        ASSERT_TRUE(partial) << "a failure after a written step is a partial failure";
        EXPECT_EQ(partial->completedSteps, row.completed);
        EXPECT_EQ(partial->total, 3) << "the plan's step count, not the list's";
        EXPECT_EQ(partial->recoveryKind, QString::fromLatin1(row.kind));
        EXPECT_EQ(partial->retryable, row.retryable);
        EXPECT_FALSE(partial->underlyingMessage.isEmpty());
        EXPECT_TRUE(partial->message(InterfaceLanguage::english).startsWith(QStringLiteral("1 of 3 steps completed")))
            << partial->message(InterfaceLanguage::english).toStdString();
    }
}

TEST(VoiceWorkflowPartialFailure, TheFirstStepFailingAloneOrAnUnknownOutcomeIsNotAPartialFailure)
{
    // Nothing of the run was written: the connector's own error.
    {
        Fixture f;
        const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        f.writer->script("a", Answer::failedAfterSending(CaughtError(MCPClientManagerError::httpError(429, "slow"))));
        const Outcome outcome = testing::resultOf(f.coordinator->dispatchVoiceWorkflowPlanSteps(session.response.workflow.steps,
            session.response, session.runID, session.agentID, VoiceWorkflowExecutionCoordinator::DispatchOptions {}));
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(outcome.error->as<MCPClientManagerError>());
    }
    // The second write may have happened: the unknown outcome, with its destination.
    {
        Fixture f;
        const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        f.writer->script("b", Answer::failedAfterSending(CaughtError(MCPClientManagerError::httpError(500, "oops"))));
        const Outcome outcome = testing::resultOf(f.coordinator->dispatchVoiceWorkflowPlanSteps(session.response.workflow.steps,
            session.response, session.runID, session.agentID, VoiceWorkflowExecutionCoordinator::DispatchOptions {}));
        const auto* client = outcome.error ? outcome.error->as<VoiceWorkflowClientError>() : nullptr;
        ASSERT_TRUE(client);
        EXPECT_EQ(client->errorCase, ClientCase::outcomeUnknown);
        EXPECT_EQ(client->name, QStringLiteral("Todoist"));
    }
}

TEST(VoiceWorkflowPartialFailure, TheRunsRecoveryOffersThePartialFailureWithItsCounts)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    f.writer->script("b", Answer::failedAfterSending(CaughtError(MCPClientManagerError::httpError(429, "slow"))));
    f.advance(session.runID);

    EXPECT_EQ(f.writer->writes, (QStringList { "a", "b" }));
    const auto pending = f.pending();
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->recovery);
    EXPECT_EQ(pending->recovery->kind, VoiceWorkflowExecutionRecoveryKind::rateLimited);
    EXPECT_TRUE(pending->recovery->allowsRetry);
    EXPECT_EQ(pending->recovery->stepID, QStringLiteral("b"));
    EXPECT_TRUE(pending->recovery->message.startsWith(QStringLiteral("1 of 2 steps completed; a later step failed:")))
        << pending->recovery->message.toStdString();
}

} // namespace partial_failure_test
} // namespace venkal
