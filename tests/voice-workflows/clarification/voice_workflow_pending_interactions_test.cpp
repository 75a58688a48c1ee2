// The parked questions of a workflow run and their restore: which one is shown again, what the
// restore leaves alone, the resume of a parked session, and the records' own rules.

#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/errors/caught_error.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

#include <gtest/gtest.h>

namespace venkal {
namespace pending_interactions_test {

using execution_test::Fixture;
using session_test::contractSession;
using session_test::now;
using session_test::readyStep;
using Answer = testing::ScriptedVoiceWorkflowStepWriter::Answer;
namespace pending = voice_workflow_pending;

// The restore over a real panel state and status panel, with every surface logging what it was
// asked to show.
struct Surfaces {
    HubPanelState panels;
    StatusHUDController hud;
    std::shared_ptr<VenkalHUDScreenContext> clarificationScreen = std::make_shared<VenkalHUDScreenContext>(nullptr);
    QStringList shown;
    QList<QUuid> resumed;
    QStringList statusMessages;
    bool processing = false;
    InterfaceLanguage language = InterfaceLanguage::english;

    VoiceWorkflowPendingInteractionSurfaces surfaces()
    {
        VoiceWorkflowPendingInteractionSurfaces s;
        s.panels = &panels;
        s.statusHUD = &hud;
        s.interfaceLanguage = [this] { return language; };
        s.setStatusMessage = [this](const QString& message) { statusMessages.append(message); };
        s.clarificationPlacementContext = [this] { return clarificationScreen; };
        s.renderFieldClarification
            = [this](const VoiceWorkflowPendingFieldClarification& p) { shown.append("field:" + p.step->id); };
        s.renderPlanConfirmation = [this](const VoiceWorkflowPendingPlanConfirmation& p) {
            shown.append("confirmation:" + QString::number(p.steps->size()));
        };
        s.renderCandidateSelection
            = [this](const VoiceWorkflowPendingSelection& p) { shown.append("selection:" + p.planStepID); };
        s.presentPlanRetry = [this](const VoiceWorkflowPlanRetryError& r) {
            shown.append("retry:" + QString::number(r.steps->size()));
        };
        s.renderExecutionRecovery = [this] { shown.append("recovery"); };
        s.isProcessingTaskRunning = [this] { return processing; };
        s.resumeSession = [this](const QUuid& runID) { resumed.append(runID); };
        return s;
    }
    bool restore() { return restorePendingVoiceWorkflowInteraction(surfaces()); }
};

const QUuid runID = QUuid::fromString(QStringLiteral("{0a9b8c7d-6e5f-4a3b-8c2d-1e0f9a8b7c6d}"));

VoiceWorkflowPendingFieldClarification field(const QString& stepID)
{
    const VoiceWorkflowPlanStep step = readyStep(stepID, 0);
    return pending::makeFieldClarification(
        runID, session_test::contractPlan({ step }), step, std::nullopt, now, 0, std::nullopt, std::nullopt);
}

VoiceWorkflowPendingPlanConfirmation confirmation(int stepCount)
{
    QList<VoiceWorkflowPlanStep> steps;
    for (int i = 0; i < stepCount; ++i)
        steps.append(readyStep(QStringLiteral("s%1").arg(i), i));
    return pending::makePlanConfirmation(runID, session_test::contractPlan(steps), steps, {}, now, std::nullopt, now);
}

VoiceWorkflowPendingSelection selection(const QString& stepID)
{
    const VoiceWorkflowPlanStep step = readyStep(stepID, 0);
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    return pending::makeSelection(
        runID, plan.classificationResponse(step), plan, stepID, {}, now, std::nullopt, now);
}

VoiceWorkflowPlanRetryError retry(int stepCount)
{
    QList<VoiceWorkflowPlanStep> steps;
    for (int i = 0; i < stepCount; ++i)
        steps.append(readyStep(QStringLiteral("r%1").arg(i), i));
    return pending::makePlanRetryError(CaughtError(VoiceWorkflowClientError {}), runID,
        session_test::contractPlan(steps), steps, {}, now, std::nullopt, std::nullopt);
}

VoiceWorkflowExecutionSessionHandle parkedSession(bool withRecovery)
{
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    session.runID = runID;
    if (withRecovery)
        session.setRecovery(VoiceWorkflowExecutionRecoveryKind::retryableFailure, QStringLiteral("a"), QStringLiteral("x"));
    return std::make_shared<const VoiceWorkflowExecutionSession>(session);
}

TEST(VoiceWorkflowPendingInteractions, ShowsTheHighestPriorityAndTheNextOnceItIsCleared)
{
    Surfaces s;
    s.panels.setPendingVoiceWorkflowExecutionSession(parkedSession(false));
    s.panels.setPendingVoiceWorkflowPlanRetry(retry(2));
    s.panels.setPendingVoiceWorkflowSelection(selection("pick"));
    s.panels.setPendingVoiceWorkflowPlanConfirmation(confirmation(3));
    s.panels.setPendingVoiceWorkflowFieldClarification(field("ask"));

    // Each answer clears its own record; the next restore falls to the next kind.
    const std::vector<std::function<void()>> answers {
        [&] { s.panels.setPendingVoiceWorkflowFieldClarification(std::nullopt); },
        [&] { s.panels.setPendingVoiceWorkflowPlanConfirmation(std::nullopt); },
        [&] { s.panels.setPendingVoiceWorkflowSelection(std::nullopt); },
        [&] { s.panels.setPendingVoiceWorkflowPlanRetry(std::nullopt); },
    };
    const QStringList expected { "field:ask", "confirmation:3", "selection:pick", "retry:2" };
    for (size_t i = 0; i < answers.size(); ++i) {
        s.shown.clear();
        EXPECT_TRUE(s.restore());
        EXPECT_EQ(s.shown, QStringList { expected[qsizetype(i)] }) << i;
        EXPECT_TRUE(s.resumed.isEmpty()) << "a question parks the session: " << i;
        answers[i]();
    }
    // Only the session is left: it resumes for its own run.
    s.shown.clear();
    EXPECT_TRUE(s.restore());
    EXPECT_TRUE(s.shown.isEmpty());
    EXPECT_EQ(s.resumed, QList<QUuid> { runID });
}

TEST(VoiceWorkflowPendingInteractions, NothingPendingChangesNothingNotEvenThePlacement)
{
    Surfaces s;
    EXPECT_FALSE(s.restore());
    EXPECT_EQ(s.hud.placementContext(), nullptr);
    EXPECT_TRUE(s.shown.isEmpty());
    EXPECT_TRUE(s.statusMessages.isEmpty());
    EXPECT_FALSE(s.hud.currentPresentation());

    // Something pending: the status panel moves to the clarification panel's screen.
    s.panels.setPendingVoiceWorkflowSelection(selection("pick"));
    EXPECT_TRUE(s.restore());
    EXPECT_EQ(s.hud.placementContext(), s.clarificationScreen);
}

TEST(VoiceWorkflowPendingInteractions, AParkedSessionShowsItsRecoveryOrWaitsForTheRunningTask)
{
    struct Case {
        const char* name;
        bool recovery;
        bool processing;
        QStringList shown;
        bool resumes;
        bool toasts;
    };
    const Case cases[] = {
        { "stopped for recovery", true, false, { "recovery" }, false, false },
        { "recovery while a task runs", true, true, { "recovery" }, false, false },
        { "a task runs", false, true, {}, false, true },
        { "free to go on", false, false, {}, true, false },
    };
    for (const Case& c : cases) {
        Surfaces s;
        s.language = InterfaceLanguage::chinese;
        s.processing = c.processing;
        s.panels.setPendingVoiceWorkflowExecutionSession(parkedSession(c.recovery));
        // The progress panel of the running task, which the toast joins.
        StatusHUDController::Presentation progress;
        progress.title = QStringLiteral("progress");
        s.hud.show(progress);
        EXPECT_TRUE(s.restore()) << c.name;
        EXPECT_EQ(s.shown, c.shown) << c.name;
        EXPECT_EQ(s.resumed.size(), c.resumes ? 1 : 0) << c.name;
        if (c.toasts) {
            ASSERT_TRUE(s.hud.currentPresentation() && s.hud.currentPresentation()->toast) << c.name;
            EXPECT_EQ(s.hud.currentPresentation()->toast->message, QStringLiteral("当前 Vozudi Ridi 仍在处理中。")) << c.name;
            EXPECT_EQ(s.statusMessages, QStringList { QStringLiteral("当前 Vozudi Ridi 仍在处理中。") }) << c.name;
        } else {
            EXPECT_TRUE(s.statusMessages.isEmpty()) << c.name;
        }
    }
}

TEST(VoiceWorkflowPendingInteractions, AQuestionWithoutItsPanelStaysParkedAndPending)
{
    // The restore without the question panels (as before the clarification panel exists): the
    // question is neither dropped nor passed over for the session behind it.
    Surfaces s;
    s.panels.setPendingVoiceWorkflowFieldClarification(field("ask"));
    s.panels.setPendingVoiceWorkflowExecutionSession(parkedSession(false));
    VoiceWorkflowPendingInteractionSurfaces bare = s.surfaces();
    bare.renderFieldClarification = nullptr;
    EXPECT_TRUE(restorePendingVoiceWorkflowInteraction(bare));
    EXPECT_TRUE(s.panels.pendingVoiceWorkflowFieldClarification());
    EXPECT_TRUE(s.resumed.isEmpty());
}

TEST(VoiceWorkflowPendingInteractions, RecordsCarryTheirRunAndLifetimeWhichNothingEnforces)
{
    const QDateTime created = now.addSecs(40);
    const VoiceWorkflowPlanStep step = readyStep("a", 0);
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    const QUuid agent = QUuid::createUuid();

    const VoiceWorkflowPendingSelection chooser
        = pending::makeSelection(runID, plan.classificationResponse(step), plan, "a", {}, now, agent, created);
    EXPECT_EQ(chooser.expiresAt, created.addSecs(15));
    EXPECT_EQ(chooser.startedAt, now);
    EXPECT_EQ(chooser.selectedIndex, 0);
    EXPECT_EQ(chooser.agentID, agent);

    const VoiceWorkflowPendingPlanConfirmation confirm
        = pending::makePlanConfirmation(runID, plan, { step }, {}, now, agent, created);
    EXPECT_EQ(confirm.expiresAt, created.addSecs(30));
    EXPECT_EQ(pending::stepsOf(confirm.attentionSteps).size(), 0);

    // Long past its lifetime, a parked confirmation is still shown.
    Surfaces s;
    s.panels.setPendingVoiceWorkflowPlanConfirmation(confirm);
    EXPECT_TRUE(s.restore());
    EXPECT_EQ(s.shown, QStringList { "confirmation:1" });
}

TEST(VoiceWorkflowPendingInteractions, StaleAnswersAreRecognised)
{
    const QUuid other = QUuid::createUuid();
    EXPECT_TRUE(pending::answersRun(std::nullopt, runID));
    EXPECT_TRUE(pending::answersRun(runID, runID));
    EXPECT_FALSE(pending::answersRun(other, runID));

    VoiceWorkflowResolutionIdentity identity { runID, "plan-1", 2, "req-1", 3 };
    const VoiceWorkflowPlanStep step = readyStep("a", 0);
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    const auto withIdentity
        = pending::makeFieldClarification(runID, plan, step, std::nullopt, now, 0, std::nullopt, identity);
    const auto without = pending::makeFieldClarification(runID, plan, step, std::nullopt, now, 0, std::nullopt, std::nullopt);

    EXPECT_TRUE(pending::answersResolution(std::nullopt, without));
    EXPECT_TRUE(pending::answersResolution(identity, withIdentity));
    EXPECT_FALSE(pending::answersResolution(std::nullopt, withIdentity));
    EXPECT_FALSE(pending::answersResolution(identity, without));
    // Any one part differing makes the answer stale.
    for (int part = 0; part < 5; ++part) {
        VoiceWorkflowResolutionIdentity changed = identity;
        switch (part) {
        case 0: changed.runID = other; break;
        case 1: changed.planID = "plan-2"; break;
        case 2: changed.planVersion = 3; break;
        case 3: changed.requestID = "req-2"; break;
        default: changed.lifecycleGeneration = 4; break;
        }
        EXPECT_FALSE(pending::answersResolution(changed, withIdentity)) << part;
    }
}

TEST(VoiceWorkflowPendingInteractions, ARetryKeepsTheFirstReasonAndThePlannedRequestContext)
{
    VoiceWorkflowClientError reason;
    reason.errorCase = VoiceWorkflowClientError::Case::connectorUnavailable;
    const VoiceWorkflowPlanStep step = readyStep("a", 0);
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    const VoiceWorkflowPlanRetryError first = pending::makePlanRetryError(
        CaughtError(reason), runID, plan, { step }, {}, now, std::nullopt, session_test::requestContext());
    ASSERT_TRUE(first.requestContext);
    EXPECT_EQ(*first.requestContext, session_test::requestContext());

    // Wrapped again (a retry that failed once more), the user still reads the first failure.
    const VoiceWorkflowPlanRetryError again
        = pending::makePlanRetryError(CaughtError(first), runID, plan, { step }, {}, now, std::nullopt, std::nullopt);
    ASSERT_TRUE(again.underlying);
    const auto* client = again.underlying->as<VoiceWorkflowClientError>();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->errorCase, VoiceWorkflowClientError::Case::connectorUnavailable);
}

TEST(VoiceWorkflowPendingInteractions, AResumeWhileTheRunsLoopAwaitsAWriteStartsNoSecondLoop)
{
    Fixture f;
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1) });
    f.open(session);
    // While "a" is being written, the user starts a recording: the restore finds the parked
    // session and resumes it. A second loop would find "a" still `dispatching` and stop the run
    // for an uncertain write while the first loop's write is under way.
    bool restored = false;
    QStringList writesDuringA;
    bool finishedDuringA = false;
    bool stoppedDuringA = false;
    Answer during = Answer::created();
    during.during = [&] {
        restored = f.coordinator->restorePendingVoiceWorkflowInteractionIfNeeded();
        writesDuringA = f.writer->writes;
        finishedDuringA = !f.pending();
        stoppedDuringA = f.pending() && f.pending()->recovery;
    };
    f.writer->script("a", during);
    f.advance(session.runID);

    EXPECT_TRUE(restored);
    EXPECT_EQ(writesDuringA, QStringList { "a" }) << "a second loop wrote beside the first";
    EXPECT_FALSE(finishedDuringA) << "the run closed while its first write was under way";
    EXPECT_FALSE(stoppedDuringA) << "a second loop took the write under way for an uncertain one";
    EXPECT_EQ(f.writer->writes, (QStringList { "a", "b" }));
    EXPECT_FALSE(f.pending());
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::dispatched);
    EXPECT_EQ(f.shown().title, QStringLiteral("Done"));

    // Once the loop ended, the run may be entered again: a later session of the same run runs.
    VoiceWorkflowExecutionSession later = contractSession({ readyStep("c", 0) });
    later.runID = session.runID;
    f.open(later);
    f.advance(session.runID);
    EXPECT_EQ(f.writer->writes, (QStringList { "a", "b", "c" }));
}

TEST(VoiceWorkflowPendingInteractions, RecordingRefusalTextInEveryLanguage)
{
    EXPECT_EQ(pending::recordingRefusedText(InterfaceLanguage::english),
        QStringLiteral("Finish or cancel the pending Vozudi Ridi first."));
    EXPECT_EQ(pending::recordingRefusedText(InterfaceLanguage::chinese), QStringLiteral("请先完成或取消待处理的 Vozudi Ridi。"));
    EXPECT_EQ(pending::stillProcessingText(InterfaceLanguage::english), QStringLiteral("Vozudi Ridi is still processing."));
}

} // namespace pending_interactions_test
} // namespace venkal
