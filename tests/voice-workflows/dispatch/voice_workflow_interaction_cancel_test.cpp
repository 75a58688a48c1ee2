// Closing an open question without an answer, over the real panel state and run store: each
// question's entry, analytics and panel by what was written, a stale call that keeps the
// question, the hand-over of a run still executing, and an uncertain write never reported as
// nothing.

#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"

#include <gtest/gtest.h>

namespace venkal {
namespace interaction_cancel_test {

using execution_test::Fixture;
using execution_test::integerOf;
using execution_test::textOf;
using session_test::legacySession;
using session_test::now;
using session_test::readyStep;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Status = VoiceWorkflowRunStatus;

enum class Question { confirmation, field, selection, retry };

struct Opened {
    QUuid runID;
    VoiceWorkflowPlanResponse response;
};

Opened openQuestion(Fixture& f, Question question, int completedStepCount = 0)
{
    const VoiceWorkflowExecutionSession plan = legacySession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) });
    const auto response = std::make_shared<const VoiceWorkflowPlanResponse>(plan.response);
    const auto steps = std::make_shared<const QList<VoiceWorkflowPlanStep>>(plan.response.workflow.steps);
    HomeWorkflowActivityProjectionTracker tracker = f.panels.homeWorkflowActivityProjectionTracker();
    tracker.scopesByRunID.insert(plan.runID, HomeWorkflowActivityProjectionScope {});
    f.panels.setHomeWorkflowActivityProjectionTracker(tracker);
    switch (question) {
    case Question::confirmation: {
        VoiceWorkflowPendingPlanConfirmation pending;
        pending.runID = plan.runID;
        pending.response = response;
        pending.steps = steps;
        pending.attentionSteps = std::make_shared<const QList<VoiceWorkflowPlanStep>>();
        pending.startedAt = now;
        f.panels.setPendingVoiceWorkflowPlanConfirmation(pending);
        break;
    }
    case Question::field:
        f.panels.setPendingVoiceWorkflowFieldClarification(voice_workflow_pending::makeFieldClarification(plan.runID,
            plan.response, plan.response.workflow.steps.at(1), std::nullopt, now, completedStepCount, std::nullopt, std::nullopt));
        break;
    case Question::selection: {
        VoiceWorkflowPendingSelection pending;
        pending.runID = plan.runID;
        pending.response = std::make_shared<const VoiceWorkflowClassificationResponse>(
            plan.response.classificationResponse(plan.response.workflow.steps.first()));
        pending.planResponse = response;
        pending.planStepID = QStringLiteral("a");
        pending.candidates = std::make_shared<const QList<VoiceWorkflowCandidate>>(
            QList<VoiceWorkflowCandidate> { *plan.response.workflow.steps.first().legacyCandidate() });
        pending.startedAt = now;
        f.panels.setPendingVoiceWorkflowSelection(pending);
        break;
    }
    case Question::retry: {
        VoiceWorkflowPlanRetryError retry;
        retry.runID = plan.runID;
        retry.response = response;
        retry.steps = steps;
        retry.startedAt = now;
        f.panels.setPendingVoiceWorkflowPlanRetry(retry);
        break;
    }
    }
    return { plan.runID, plan.response };
}

void cancel(Fixture& f, Question question, const std::optional<QUuid>& runID, const QString& reason, bool presentsHUD)
{
    switch (question) {
    case Question::confirmation: f.coordinator->cancelVoiceWorkflowPlanConfirmation(runID, reason, presentsHUD); break;
    case Question::field: f.coordinator->cancelVoiceWorkflowFieldClarification(runID, std::nullopt, reason, presentsHUD); break;
    case Question::selection: f.coordinator->cancelVoiceWorkflowCandidateSelection(runID, reason, presentsHUD); break;
    case Question::retry: f.coordinator->closePendingVoiceWorkflowPlanRetry(runID); break;
    }
}

bool stillOpen(const Fixture& f, Question question)
{
    switch (question) {
    case Question::confirmation: return f.panels.pendingVoiceWorkflowPlanConfirmation().has_value();
    case Question::field: return f.panels.pendingVoiceWorkflowFieldClarification().has_value();
    case Question::selection: return f.panels.pendingVoiceWorkflowSelection().has_value();
    case Question::retry: return f.panels.pendingVoiceWorkflowPlanRetry().has_value();
    }
    return false;
}

TEST(VoiceWorkflowInteractionCancel, EachQuestionSettlesTheRunByWhatWasWritten)
{
    struct Case {
        const char* name;
        Question question;
        int dispatched;
        Status status;
        QString errorCode;
        QString completion;
        QString ownEvent;
        QString title;
        QString detail;
    };
    const std::vector<Case> cases {
        { "confirmation, nothing written", Question::confirmation, 0, Status::canceled, "user_canceled", "canceled",
            "voice_workflow_plan_cancelled", "Canceled", "No steps were run." },
        { "confirmation, two written", Question::confirmation, 2, Status::partiallyDispatched, "user_canceled",
            "partially_succeeded", "voice_workflow_plan_cancelled", "Partly completed",
            "2 item(s) completed; the remaining steps were not run." },
        { "field, nothing written", Question::field, 0, Status::canceled, "user_canceled", "canceled",
            "voice_workflow_field_clarified", "Canceled", "Nothing was created." },
        { "selection, nothing written", Question::selection, 0, Status::canceled, "user_canceled", "canceled",
            "voice_workflow_cancelled", "Canceled", "Nothing was written to a connected tool." },
        { "selection, one written", Question::selection, 1, Status::partiallyDispatched, "user_canceled", "partially_succeeded",
            "voice_workflow_cancelled", "Partly completed",
            "1 item(s) completed; the part without a selected destination was not created." },
        { "retry, nothing written", Question::retry, 0, Status::failed, "retry_dismissed", "failed", {}, {}, {} },
        { "retry, one written", Question::retry, 1, Status::partiallyDispatched, "retry_dismissed", "partially_succeeded", {}, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const Opened opened = openQuestion(f, c.question);
        for (int i = 0; i < c.dispatched; ++i)
            f.record(opened.runID, opened.response.workflow.steps.at(i).id, i, Ledger::dispatched);
        cancel(f, c.question, std::nullopt, QStringLiteral("user_canceled"), true);

        EXPECT_FALSE(stillOpen(f, c.question));
        ASSERT_TRUE(f.store.entry(opened.runID));
        EXPECT_EQ(f.store.entry(opened.runID)->status, c.status);
        EXPECT_EQ(f.store.entry(opened.runID)->errorCode, c.errorCode);
        const auto completed = f.eventsNamed("workflow_completed");
        ASSERT_EQ(completed.size(), 1);
        EXPECT_EQ(textOf(completed.first(), "status"), c.completion);
        EXPECT_EQ(integerOf(completed.first(), "success_count"), c.dispatched);
        EXPECT_EQ(f.activities.size(), c.dispatched > 0 ? 1 : 0);
        EXPECT_FALSE(f.panels.homeWorkflowActivityProjectionTracker().scopesByRunID.contains(opened.runID));
        if (!c.ownEvent.isEmpty()) {
            EXPECT_EQ(f.eventsNamed(c.ownEvent).size(), 1);
            EXPECT_EQ(f.shown().title, c.title);
            EXPECT_EQ(f.shown().detail, c.detail);
            EXPECT_TRUE(f.shown().showsDetail) << "what was created is drawn, not only the title";
        } else {
            EXPECT_FALSE(f.hud.currentPresentation()) << "closing the retry shows nothing";
        }
    }
}

TEST(VoiceWorkflowInteractionCancel, AnAccountChangeSettlesEveryQuestionSilently)
{
    for (const Question question : { Question::confirmation, Question::field, Question::selection }) {
        Fixture f;
        const Opened opened = openQuestion(f, question);
        cancel(f, question, std::nullopt, QStringLiteral("session_changed"), false);
        EXPECT_FALSE(stillOpen(f, question));
        EXPECT_EQ(f.store.entry(opened.runID)->errorCode, QStringLiteral("session_changed"));
        EXPECT_FALSE(f.hud.currentPresentation());
    }
}

TEST(VoiceWorkflowInteractionCancel, AStaleCallKeepsTheQuestion)
{
    for (const Question question : { Question::confirmation, Question::field, Question::selection, Question::retry }) {
        Fixture f;
        const Opened opened = openQuestion(f, question);
        cancel(f, question, QUuid::createUuid(), QStringLiteral("user_canceled"), true);
        EXPECT_TRUE(stillOpen(f, question));
        EXPECT_FALSE(f.store.entry(opened.runID));
        EXPECT_TRUE(f.eventsNamed("workflow_completed").isEmpty());
    }
    // A field question answered under another asking of its request.
    Fixture f;
    openQuestion(f, Question::field);
    VoiceWorkflowPendingFieldClarification pending = *f.panels.pendingVoiceWorkflowFieldClarification();
    VoiceWorkflowResolutionIdentity identity { pending.runID, QStringLiteral("plan-1"), 1, QStringLiteral("req-1"), 2 };
    pending.resolutionIdentity = std::make_shared<const VoiceWorkflowResolutionIdentity>(identity);
    f.panels.setPendingVoiceWorkflowFieldClarification(pending);
    VoiceWorkflowResolutionIdentity earlier = identity;
    earlier.lifecycleGeneration = 1;
    f.coordinator->cancelVoiceWorkflowFieldClarification(pending.runID, earlier, QStringLiteral("user_canceled"), true);
    EXPECT_TRUE(f.panels.pendingVoiceWorkflowFieldClarification());
    EXPECT_FALSE(f.store.entry(pending.runID));
}

TEST(VoiceWorkflowInteractionCancel, AQuestionOfARunStillExecutingGoesToTheSessionCancel)
{
    Fixture f;
    const Opened opened = openQuestion(f, Question::confirmation);
    VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    session.runID = opened.runID;
    f.coordinator->storeSession(session);
    f.coordinator->cancelVoiceWorkflowPlanConfirmation(std::nullopt, QStringLiteral("user_canceled"), false);
    EXPECT_FALSE(f.pending());
    EXPECT_EQ(f.store.entry(opened.runID)->status, Status::canceled);
    EXPECT_TRUE(f.eventsNamed("voice_workflow_plan_cancelled").isEmpty());
    EXPECT_EQ(f.shown().title, QStringLiteral("Finished")) << "the session cancel shows its panel whatever was asked";
}

TEST(VoiceWorkflowInteractionCancel, AnUncertainWriteIsNeverReportedAsNothing)
{
    for (const bool inFlight : { false, true }) {
        SCOPED_TRACE(inFlight ? "request in flight" : "step uncertain");
        Fixture f;
        const Opened opened = openQuestion(f, Question::field);
        if (inFlight)
            f.panels.setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::requestIssued(opened.runID, QStringLiteral("Todoist")));
        else
            f.record(opened.runID, "a", 0, Ledger::outcomeUnknown);
        cancel(f, Question::field, std::nullopt, QStringLiteral("user_canceled"), true);
        EXPECT_EQ(f.store.entry(opened.runID)->status, Status::outcomeUnknown);
        EXPECT_EQ(textOf(f.eventsNamed("workflow_completed").first(), "status"), QStringLiteral("outcome_unknown"));
        EXPECT_NE(f.shown().detail, QStringLiteral("Nothing was created."));
    }
}

} // namespace interaction_cancel_test
} // namespace venkal
