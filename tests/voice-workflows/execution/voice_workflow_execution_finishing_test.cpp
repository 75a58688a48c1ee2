// Ending a run: the run tokens, the authorization failure of a resolution, finishing with an
// unknown outcome and finishing with a known one.

#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace execution_finishing_test {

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

TEST(VoiceWorkflowRunTokens, OneTokenPerRunUntilCleared)
{
    Fixture f;
    const QUuid run = QUuid::createUuid();
    const QString token = f.coordinator->voiceCommandAnalyticsRunToken(run);
    EXPECT_EQ(token.size(), 36);
    EXPECT_EQ(token, token.toLower());
    EXPECT_NE(token, run.toString(QUuid::WithoutBraces).toLower()) << "the token is not the run id";
    EXPECT_EQ(f.coordinator->voiceCommandAnalyticsRunToken(run), token);
    EXPECT_NE(f.coordinator->voiceCommandAnalyticsRunToken(QUuid::createUuid()), token);
    const QString outcome = f.coordinator->voiceCommandAnalyticsOutcomeToken(run, "a");
    EXPECT_EQ(f.coordinator->voiceCommandAnalyticsOutcomeToken(run, "a"), outcome);

    f.coordinator->clearVoiceCommandAnalyticsTokens(run);
    EXPECT_FALSE(f.panels.voiceCommandAnalyticsRunTokens().contains(run));
    EXPECT_FALSE(f.panels.voiceCommandAnalyticsOutcomeTokens().contains(run));
    EXPECT_NE(f.coordinator->voiceCommandAnalyticsRunToken(run), token);
    EXPECT_NE(f.coordinator->voiceCommandAnalyticsOutcomeToken(run, "a"), outcome);
    f.coordinator->clearVoiceCommandAnalyticsTokens(QUuid::createUuid());
    EXPECT_EQ(f.panels.voiceCommandAnalyticsRunTokens().size(), 2) << "clearing another run changes nothing";
}

// A contract run with a question on its step, so that answers need the plan's receipt.
VoiceWorkflowExecutionSession askingContractSession()
{
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    VoiceWorkflowResolutionRequest request;
    request.id = QStringLiteral("req-1");
    request.stepID = QStringLiteral("a");
    request.kind = QStringLiteral("field_input");
    session.response.workflow.resolutionRequests = { request };
    return session;
}

VoiceWorkflowExecutionSession sessionExpiringAt(qint64 expiresAt)
{
    VoiceWorkflowExecutionSession session = askingContractSession();
    session.basePlanSnapshot = withReceipt(session.basePlanSnapshot, expiresAt);
    session.response.basePlanSnapshot = session.basePlanSnapshot;
    return session;
}

TEST(VoiceWorkflowResolutionAuthorizationFailure, OnlyAnExpiredOrInvalidReceiptOfTheRunStopsIt)
{
    Fixture f;
    const QUuid other = QUuid::createUuid();
    EXPECT_FALSE(f.coordinator->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(other, "a", std::nullopt));

    // Authorized: nothing changes.
    VoiceWorkflowExecutionSession valid = sessionExpiringAt(f.clock.toSecsSinceEpoch() + 600);
    f.open(valid);
    EXPECT_FALSE(f.coordinator->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(valid.runID, "a", std::nullopt));
    EXPECT_FALSE(f.pending()->recovery);
    EXPECT_FALSE(f.coordinator->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(other, "a", std::nullopt));

    // Expired, but the caller's question is not the one being resolved.
    VoiceWorkflowExecutionSession expired = sessionExpiringAt(f.clock.toSecsSinceEpoch() - 1);
    const VoiceWorkflowResolutionIdentity identity { expired.runID, "plan-1", 1, "req-1", 3 };
    expired.resolvingIdentity = identity;
    f.open(expired);
    EXPECT_FALSE(f.coordinator->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(expired.runID, "a", std::nullopt))
        << "an answer is with the backend";
    VoiceWorkflowResolutionIdentity stale = identity;
    stale.lifecycleGeneration = 2;
    EXPECT_FALSE(f.coordinator->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(expired.runID, "a", stale));
    EXPECT_FALSE(f.pending()->recovery);

    f.panels.setPendingVoiceWorkflowFieldClarification(VoiceWorkflowPendingFieldClarification {});
    expired.resolvingIdentity.reset();
    expired.resolutionLifecycleGeneration = 7;
    f.open(expired);
    EXPECT_TRUE(f.coordinator->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(expired.runID, "a", std::nullopt));
    const VoiceWorkflowExecutionSession stopped = *f.pending();
    ASSERT_TRUE(stopped.recovery);
    EXPECT_EQ(stopped.recovery->kind, Kind::invalidPlan);
    EXPECT_FALSE(stopped.recovery->allowsRetry);
    EXPECT_EQ(stopped.recovery->stepID, QStringLiteral("a"));
    EXPECT_EQ(stopped.recovery->errorCode, QStringLiteral("voice_workflow_resolution_integrity_expired"));
    EXPECT_TRUE(stopped.recovery->message.startsWith("This answer window expired"));
    EXPECT_TRUE(stopped.recovery->input.isEmpty());
    EXPECT_EQ(stopped.resolutionLifecycleGeneration, 8);
    EXPECT_FALSE(stopped.activeResolutionIdentity || stopped.resolvingIdentity);
    EXPECT_FALSE(f.panels.pendingVoiceWorkflowFieldClarification());
    EXPECT_EQ(f.clarificationHides, 1);
    EXPECT_EQ(f.shown().lifecycleID, QStringLiteral("voice_workflow_execution_recovery_")
            + expired.runID.toString(QUuid::WithoutBraces));

    // No receipt at all, Chinese, no step.
    f.language = InterfaceLanguage::chinese;
    VoiceWorkflowExecutionSession invalid = askingContractSession();
    f.open(invalid);
    EXPECT_TRUE(f.coordinator->transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(invalid.runID, std::nullopt, std::nullopt));
    EXPECT_EQ(f.pending()->recovery->errorCode, QStringLiteral("voice_workflow_resolution_integrity_invalid"));
    EXPECT_EQ(f.pending()->recovery->message, QStringLiteral("无法继续应用这条指令的当前计划。请重新执行这条指令。"));
    EXPECT_FALSE(f.pending()->recovery->stepID);
}

// A v2 plan of five steps: a and b written (b accepted), c uncertain, d and e untouched.
TEST(VoiceWorkflowUnknownEnding, RecordsCountsAndClosesOnce)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = contractSession(
        { readyStep("a", 0), readyStep("b", 1), readyStep("c", 2), readyStep("d", 3), readyStep("e", 4) });
    f.open(session);
    f.store.append({ session.runID, now, now, VoiceWorkflowRunStatus::dispatching,
        VoiceWorkflowIntentCategory::task, QStringLiteral("Todoist"), QStringLiteral("create_task"), QStringLiteral("say"),
        std::nullopt, std::nullopt });
    f.record(session.runID, "a", 0, Ledger::dispatched, VoiceCommandEffectTerminal::created);
    f.record(session.runID, "b", 1, Ledger::dispatched, VoiceCommandEffectTerminal::accepted);
    f.record(session.runID, "c", 2, Ledger::outcomeUnknown);
    f.panels.setPendingVoiceWorkflowPlanConfirmation(VoiceWorkflowPendingPlanConfirmation {});
    const QString token = f.coordinator->voiceCommandAnalyticsRunToken(session.runID);
    f.language = InterfaceLanguage::korean;

    f.coordinator->finishVoiceWorkflowExecutionSessionWithUnknown(session);

    const auto entry = f.store.entry(session.runID);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, VoiceWorkflowRunStatus::outcomeUnknown);
    EXPECT_EQ(entry->errorCode, QStringLiteral("outcome_unknown"));
    EXPECT_EQ(entry->intentCategory, VoiceWorkflowIntentCategory::task);
    EXPECT_EQ(entry->toolName, QStringLiteral("create_task"));
    EXPECT_FALSE(entry->transcriptPreview);
    EXPECT_EQ(entry->durationMilliseconds, 2000);
    ASSERT_EQ(f.activities.size(), 1);
    EXPECT_FALSE(f.panels.homeWorkflowActivityProjectionTracker().scopesByRunID.contains(session.runID));

    const auto finished = f.eventsNamed("vc_run_finished");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(textOf(finished[0], "analytics_run_token"), token);
    EXPECT_EQ(textOf(finished[0], "aggregate_terminal"), QStringLiteral("unknown"));
    EXPECT_EQ(integerOf(finished[0], "created_count"), 1);
    EXPECT_EQ(integerOf(finished[0], "accepted_count"), 1);
    EXPECT_EQ(integerOf(finished[0], "blocked_count"), 2);
    EXPECT_EQ(integerOf(finished[0], "unknown_count"), 1);
    const auto completed = f.eventsNamed("workflow_completed");
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(textOf(completed[0], "status"), QStringLiteral("outcome_unknown"));
    EXPECT_EQ(integerOf(completed[0], "step_count"), 2);
    EXPECT_EQ(integerOf(completed[0], "success_count"), 2);
    EXPECT_FALSE(completed[0].parameters.contains("connector_kind"));
    EXPECT_FALSE(f.panels.voiceCommandAnalyticsRunTokens().contains(session.runID));

    EXPECT_FALSE(f.pending());
    EXPECT_FALSE(f.panels.pendingVoiceWorkflowPlanConfirmation());
    EXPECT_EQ(f.status.statusMessage(), QStringLiteral("결과가 아직 확실하지 않음"));
    EXPECT_EQ(f.shown().kind, StatusHUDController::Kind::error);
    EXPECT_TRUE(f.shown().detail.startsWith(QStringLiteral("Venkal은")));

    // A second ending of the same run writes and logs nothing more, but still tells the user.
    f.open(session);
    f.status.setStatusMessage({});
    f.coordinator->finishVoiceWorkflowExecutionSessionWithUnknown(session);
    EXPECT_EQ(f.analytics.events.size(), 2);
    EXPECT_EQ(f.activities.size(), 1);
    EXPECT_FALSE(f.pending());
    EXPECT_FALSE(f.status.statusMessage().isEmpty());
}

TEST(VoiceWorkflowUnknownEnding, NothingWrittenAndAnotherContract)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    f.open(session);
    f.record(session.runID, "a", 0, Ledger::dispatching);
    f.coordinator->finishVoiceWorkflowExecutionSessionWithUnknown(session);
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::outcomeUnknown);
    EXPECT_FALSE(f.store.entry(session.runID)->intentCategory);
    EXPECT_TRUE(f.activities.isEmpty()) << "nothing dispatched: the projection ends without a record";
    EXPECT_FALSE(f.panels.homeWorkflowActivityProjectionTracker().scopesByRunID.contains(session.runID));
    EXPECT_TRUE(f.eventsNamed("vc_run_finished").isEmpty());
    ASSERT_EQ(f.eventsNamed("workflow_completed").size(), 1);
    EXPECT_EQ(integerOf(f.eventsNamed("workflow_completed")[0], "success_count"), 0);
}

TEST(VoiceWorkflowFinishing, CompletedRunOfTheContract)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    f.record(session.runID, "a", 0, Ledger::dispatched, VoiceCommandEffectTerminal::accepted);
    f.record(session.runID, "b", 1, Ledger::dispatched, VoiceCommandEffectTerminal::accepted);
    const QString token = f.coordinator->voiceCommandAnalyticsRunToken(session.runID);

    f.coordinator->finishVoiceWorkflowExecutionSession(session);

    const auto entry = f.store.entry(session.runID);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->status, VoiceWorkflowRunStatus::dispatched);
    EXPECT_FALSE(entry->errorCode);
    EXPECT_FALSE(entry->transcriptPreview);
    ASSERT_EQ(f.activities.size(), 1);
    const auto finished = f.eventsNamed("vc_run_finished");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(textOf(finished[0], "analytics_run_token"), token);
    EXPECT_EQ(textOf(finished[0], "aggregate_terminal"), QStringLiteral("accepted"));
    EXPECT_EQ(integerOf(finished[0], "created_count"), 0);
    EXPECT_EQ(integerOf(finished[0], "accepted_count"), 2);
    EXPECT_EQ(integerOf(finished[0], "blocked_count"), 0);
    EXPECT_FALSE(finished[0].parameters.contains("first_created_latency_ms"));
    EXPECT_FALSE(finished[0].parameters.contains("first_accepted_latency_ms")) << "off the allow-list";
    EXPECT_TRUE(f.eventsNamed("voice_workflow_plan_dispatched").isEmpty());
    const auto completed = f.eventsNamed("workflow_completed");
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(textOf(completed[0], "status"), QStringLiteral("completed"));
    EXPECT_EQ(integerOf(completed[0], "success_count"), 2) << "a completed run reports what it wrote";
    EXPECT_FALSE(f.panels.voiceCommandAnalyticsRunTokens().contains(session.runID));
    EXPECT_FALSE(f.pending());
    EXPECT_EQ(f.shown().kind, StatusHUDController::Kind::success);
    EXPECT_EQ(f.shown().title, QStringLiteral("Done"));
    EXPECT_TRUE(f.shown().detail.isEmpty());

    // Finishing again only clears and shows: nothing is written or logged twice.
    f.open(session);
    f.coordinator->finishVoiceWorkflowExecutionSession(session);
    EXPECT_EQ(f.analytics.events.size(), 2);
    EXPECT_EQ(f.activities.size(), 1);
    EXPECT_FALSE(f.pending());
}

TEST(VoiceWorkflowFinishing, AggregatesOutsideTheContract)
{
    struct Case {
        const char* name;
        QList<Ledger> statuses;
        QStringList removed;
        VoiceWorkflowRunStatus run;
        const char* status;
        const char* event;
        qint64 successCount;
        const char* title;
    };
    const QList<Case> cases {
        { "completed", { Ledger::dispatched, Ledger::dispatched }, {}, VoiceWorkflowRunStatus::dispatched, "completed",
            "voice_workflow_plan_dispatched", 2, "Done" },
        { "removed outcome", { Ledger::dispatched, Ledger::dispatched }, { "x" }, VoiceWorkflowRunStatus::partiallyDispatched,
            "partially_completed", "voice_workflow_plan_needs_attention", 2, "Some outcomes completed" },
        { "skipped", { Ledger::skipped, Ledger::skipped }, {}, VoiceWorkflowRunStatus::canceled, "canceled",
            "voice_workflow_plan_needs_attention", 0, "Vozudi Ridi canceled" },
        { "failed", { Ledger::failed, Ledger::skipped }, {}, VoiceWorkflowRunStatus::failed, "failed",
            "voice_workflow_plan_needs_attention", 0, "Outcomes were not written" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        session.response.workflow.removedOutcomeIDs = c.removed;
        f.open(session);
        f.record(session.runID, "a", 0, c.statuses[0]);
        f.record(session.runID, "b", 1, c.statuses[1]);
        f.coordinator->finishVoiceWorkflowExecutionSession(session);
        EXPECT_EQ(f.store.entry(session.runID)->status, c.run);
        ASSERT_EQ(f.eventsNamed(c.event).size(), 1);
        EXPECT_EQ(textOf(f.eventsNamed("workflow_completed")[0], "status"), QString::fromLatin1(c.status));
        EXPECT_EQ(integerOf(f.eventsNamed("workflow_completed")[0], "success_count"), c.successCount);
        EXPECT_EQ(f.activities.size(), c.successCount > 0 ? 1 : 0);
        EXPECT_FALSE(f.panels.homeWorkflowActivityProjectionTracker().scopesByRunID.contains(session.runID));
        EXPECT_EQ(f.shown().title, QString::fromUtf8(c.title));
    }
}

TEST(VoiceWorkflowFinishing, UnknownStepHandsTheRunOn)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    f.record(session.runID, "a", 0, Ledger::dispatched);
    f.record(session.runID, "b", 1, Ledger::dispatching);
    f.coordinator->finishVoiceWorkflowExecutionSession(session);
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::outcomeUnknown);
    EXPECT_EQ(f.shown().title, QStringLiteral("The result is still unknown"));
}

TEST(VoiceWorkflowFinishing, BlockedRunAsksForANewInstruction)
{
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::german, InterfaceLanguage::chinese }) {
        Fixture f;
        f.language = language;
        VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        f.coordinator->finishVoiceWorkflowExecutionSession(session);
        ASSERT_TRUE(f.pending() && f.pending()->recovery);
        EXPECT_EQ(f.pending()->recovery->kind, Kind::noAction);
        EXPECT_FALSE(f.pending()->recovery->allowsRetry);
        const QString expected = language == InterfaceLanguage::english
            ? QStringLiteral("Nothing has been created yet. Enter a complete new instruction and I’ll continue.")
            : language == InterfaceLanguage::german
            ? QStringLiteral("Es wurde noch nichts erstellt. Gib eine komplett neue Anweisung ein und ich fahre fort.")
            : QStringLiteral("还没有创建任何内容。请输入新的完整指令，我会继续完成。");
        EXPECT_EQ(f.pending()->recovery->message, expected);
        EXPECT_FALSE(f.store.entry(session.runID));
        EXPECT_TRUE(f.analytics.events.isEmpty());
        EXPECT_TRUE(f.shown().lifecycleID.has_value());
    }
}

// A blocked run that already wrote an item says so, not that nothing exists.
TEST(VoiceWorkflowFinishing, BlockedRunWithAWrittenStepDoesNotSayNothingExists)
{
    Fixture f;
    f.language = InterfaceLanguage::french;
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    f.record(session.runID, "a", 0, Ledger::dispatched);
    f.coordinator->finishVoiceWorkflowExecutionSession(session);
    ASSERT_TRUE(f.pending() && f.pending()->recovery);
    EXPECT_EQ(f.pending()->recovery->kind, Kind::noAction);
    EXPECT_EQ(f.pending()->recovery->message, QStringLiteral("Certains résultats sont terminés"));
    EXPECT_FALSE(f.store.entry(session.runID)) << "still not closed";
}

} // namespace execution_finishing_test
} // namespace venkal
