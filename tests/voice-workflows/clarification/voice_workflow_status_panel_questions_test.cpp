#include "voice-workflows/clarification/voice_workflow_status_panel_questions.h"

#include "app/workflows/voice_workflow_client_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/clarification/voice_workflow_clarification_flows.h"
#include "voice-workflows/clarification/voice_workflow_field_clarification_flow.h"
#include "voice-workflows/clarification/voice_workflow_plan_attention.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace venkal {
namespace status_panel_questions_test {

using execution_test::integerOf;
using execution_test::textOf;
using session_test::readyStep;
using Key = VoiceWorkflowSelectionKeyMonitor::Key;

VoiceWorkflowCandidate candidate(const QString& tool, VoiceWorkflowActionSafetyPolicy policy)
{
    VoiceWorkflowCandidate made;
    made.serverID = session_test::serverID;
    made.serverName = QStringLiteral("Todoist");
    made.toolName = tool;
    made.displayName = QStringLiteral("Todoist ") + tool;
    made.safetyPolicy = policy;
    return made;
}

VoiceWorkflowPlanStep asking(const QString& id, qint64 index, const QList<VoiceWorkflowCandidate>& candidates)
{
    VoiceWorkflowPlanStep step = readyStep(id, index);
    step.requiresConfirmation = true;
    step.confirmationReasons = { QStringLiteral("ambiguous_destination") };
    step.routeCandidates = candidates;
    step.destinationBinding.reset();
    step.target = {};
    return step;
}

class VoiceWorkflowStatusPanelQuestionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VoiceWorkflowStatusPanelQuestionsHost host;
        host.coordinator = run.coordinator.get();
        host.statusPanelWindow = [this] { return &statusWindow; };
        host.learnDestination = [this](VoiceWorkflowIntentCategory, const std::optional<QString>&, const QString&, const QString& tool) {
            calls.append(QStringLiteral("learn:") + tool);
        };
        host.cancelPlanConfirmation = [this](const std::optional<QUuid>&, const QString& reason, bool) {
            calls.append(QStringLiteral("cancel-plan:") + reason);
        };
        host.cancelCandidateSelection = [this](const std::optional<QUuid>&, const QString& reason, bool) {
            calls.append(QStringLiteral("cancel-choice:") + reason);
        };
        host.dispatch.dispatchPlanSteps = [this](VoiceWorkflowPlanDispatchHost::Dispatch dispatch) -> QCoro::Task<Result<bool, CaughtError>> {
            QStringList ids;
            for (const VoiceWorkflowPlanStep& step : dispatch.steps)
                ids.append(step.id);
            calls.append(QStringLiteral("dispatch:") + ids.join(QLatin1Char(',')) + (dispatch.showsSuccessHUD ? ":hud" : "")
                + (dispatch.requestContext ? ":bound" : ""));
            if (duringDispatch)
                duringDispatch();
            if (dispatchFails)
                co_return Unexpected { *dispatchFails };
            co_return true;
        };
        host.dispatch.isCancellation = [](const CaughtError& error) {
            const auto* platform = error.as<PlatformErrorDescription>();
            return platform && platform->description == QLatin1String("cancelled");
        };
        host.dispatch.finishAfterDispatchError = [this](const CaughtError&, const VoiceWorkflowPlanResponse&, const QUuid&,
                                                     const QList<VoiceWorkflowPlanStep>&, const QDateTime&) {
            calls.append(QStringLiteral("finish"));
        };
        host.dispatch.presentPlanRetry = [this](const VoiceWorkflowPlanRetryError& retry) {
            calls.append(QStringLiteral("retry:%1").arg(retry.steps->size()));
        };
        questions = std::make_unique<VoiceWorkflowStatusPanelQuestions>(std::move(host));
    }

    void confirmPlan(const QList<VoiceWorkflowPlanStep>& ready, const QList<VoiceWorkflowPlanStep>& attention = {})
    {
        questions->presentVoiceWorkflowPlanConfirmation(
            runID, session_test::contractPlan(ready + attention), ready, attention, session_test::now, std::nullopt);
    }
    bool hasMonitor() const { return run.panels.voiceWorkflowSelectionKeyMonitor().has_value(); }
    execution_test::Fixture run;
    QWidget statusWindow;
    QWidget otherWindow;
    std::unique_ptr<VoiceWorkflowStatusPanelQuestions> questions;
    QStringList calls;
    std::optional<CaughtError> dispatchFails;
    std::function<void()> duringDispatch;
    QUuid runID = QUuid::createUuid();
};

TEST_F(VoiceWorkflowStatusPanelQuestionsTest, ThePlanConfirmationPanel)
{
    VoiceWorkflowPlanStep later = readyStep(QStringLiteral("b"), 2);
    VoiceWorkflowPlanStep tieFirst = readyStep(QStringLiteral("a2"), 1);
    VoiceWorkflowPlanStep tieSecond = readyStep(QStringLiteral("a1"), 1);
    confirmPlan({ later, tieFirst, readyStep(QStringLiteral("z"), 0) },
        { readyStep(QStringLiteral("c"), 4), readyStep(QStringLiteral("y"), 3) });
    const StatusHUDController::Presentation& shown = run.shown();
    EXPECT_EQ(shown.kind, StatusHUDController::Kind::candidateSelection);
    EXPECT_EQ(shown.title, QStringLiteral("Confirm 3 actions")) << "attention steps are listed, not counted";
    QStringList rows;
    for (const auto& row : shown.candidateRows)
        rows.append(row.id);
    EXPECT_EQ(rows, (QStringList { "z", "a2", "b", "y", "c" }));
    EXPECT_EQ(shown.selectedCandidateIndex, -1);
    EXPECT_TRUE(shown.requestsKeyWindow);
    EXPECT_EQ(shown.lifecycleID, QStringLiteral("voice_workflow_plan_confirmation_") + runID.toString(QUuid::WithoutBraces).toUpper());
    ASSERT_EQ(shown.actions.size(), 2);
    EXPECT_EQ(shown.actions.at(0).title, QStringLiteral("Cancel ⎋"));
    EXPECT_EQ(shown.actions.at(1).title, QStringLiteral("Run ↵"));
    EXPECT_EQ(run.store.entry(runID)->status, VoiceWorkflowRunStatus::awaitingUser);
    EXPECT_EQ(integerOf(run.eventsNamed("voice_workflow_plan_confirmation_shown").first(), "attention_step_count"), 2);
    EXPECT_TRUE(hasMonitor());

    const auto sorted = VoiceWorkflowStatusPanelQuestions::voiceWorkflowPlanDisplaySteps({ tieFirst, tieSecond }, {});
    EXPECT_EQ(sorted.first().id, QStringLiteral("a1")) << "equal indexes by identifier";
    run.language = InterfaceLanguage::chinese;
    questions->renderVoiceWorkflowPlanConfirmationHUD();
    EXPECT_EQ(run.shown().title, QStringLiteral("确认执行 3 个动作"));
}

// The title counts the steps that run; each step that waits for the person says so on its own
// row, with the plan's reason where it gives one, and no step that runs reads so.
TEST_F(VoiceWorkflowStatusPanelQuestionsTest, AStepThatWaitsForThePersonSaysSoOnItsRow)
{
    VoiceWorkflowPlanStep setup = readyStep(QStringLiteral("c"), 1);
    setup.missingCapability = QStringLiteral("Connect a photo app first");
    VoiceWorkflowPlanStep unexplained = readyStep(QStringLiteral("d"), 3);
    const struct {
        InterfaceLanguage language;
        QString title;
        QString because;
        QString plain;
    } cases[] = {
        { InterfaceLanguage::english, QStringLiteral("Confirm 2 actions"), QStringLiteral("Needs you: Connect a photo app first"),
            QStringLiteral("Needs you") },
        { InterfaceLanguage::german, QStringLiteral("2 Aktionen bestätigen"), QStringLiteral("Braucht dich: Connect a photo app first"),
            QStringLiteral("Braucht dich") },
        { InterfaceLanguage::chinese, QStringLiteral("确认执行 2 个动作"), QStringLiteral("需要你处理：Connect a photo app first"),
            QStringLiteral("需要你处理") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.language));
        run.language = c.language;
        confirmPlan({ readyStep(QStringLiteral("a"), 0), readyStep(QStringLiteral("b"), 2) }, { setup, unexplained });
        const StatusHUDController::Presentation& shown = run.shown();
        EXPECT_EQ(shown.title, c.title);
        ASSERT_EQ(shown.candidateRows.size(), 4);
        QStringList waiting;
        for (const auto& row : shown.candidateRows) {
            if (row.subtitle.contains(c.plain))
                waiting.append(row.id);
        }
        EXPECT_EQ(waiting, (QStringList { "c", "d" }));
        EXPECT_TRUE(shown.candidateRows.at(1).subtitle.endsWith(c.because)) << shown.candidateRows.at(1).subtitle.toStdString();
        EXPECT_TRUE(shown.candidateRows.at(3).subtitle.endsWith(c.plain)) << shown.candidateRows.at(3).subtitle.toStdString();
    }
}

TEST_F(VoiceWorkflowStatusPanelQuestionsTest, ConfirmingThePlanOfASession)
{
    VoiceWorkflowExecutionSession session = session_test::contractSession({ readyStep(QStringLiteral("a"), 0) });
    session.requiresFullPlanConfirmation = true;
    runID = session.runID;
    run.open(session);
    confirmPlan({ readyStep(QStringLiteral("a"), 0) });

    questions->confirmVoiceWorkflowPlanConfirmation(QUuid::createUuid());
    EXPECT_TRUE(run.panels.pendingVoiceWorkflowPlanConfirmation()) << "a Run click of an earlier run";
    EXPECT_EQ(run.coordinator->restoreCount(), 1);

    bool granted = false;
    bool confirmed = false;
    testing::ScriptedVoiceWorkflowStepWriter::Answer created;
    created.during = [&] {
        granted = run.pending()->fullPlanConfirmationGranted;
        confirmed = run.pending()->confirmedStepIDs.contains(QStringLiteral("a"));
    };
    run.writer->script(QStringLiteral("a"), created);
    questions->confirmVoiceWorkflowPlanConfirmation(runID);
    EXPECT_FALSE(run.panels.pendingVoiceWorkflowPlanConfirmation());
    EXPECT_FALSE(hasMonitor());
    EXPECT_EQ(run.writer->writes, QStringList { QStringLiteral("a") }) << "the session's loop wrote the step";
    EXPECT_TRUE(granted);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(run.eventsNamed("voice_workflow_plan_confirmed").size(), 1);
    questions->confirmVoiceWorkflowPlanConfirmation(std::nullopt);
    EXPECT_EQ(run.eventsNamed("voice_workflow_plan_confirmed").size(), 1) << "a second Return finds nothing";
}

TEST_F(VoiceWorkflowStatusPanelQuestionsTest, ConfirmingAPlanWithoutSessionWritesItsSteps)
{
    confirmPlan({ readyStep(QStringLiteral("a"), 0) }, { readyStep(QStringLiteral("b"), 1) });
    run.refusesTrackedTask = true;
    questions->confirmVoiceWorkflowPlanConfirmation(std::nullopt);
    EXPECT_TRUE(run.panels.pendingVoiceWorkflowPlanConfirmation()) << "a refused task keeps the plan asked";
    EXPECT_TRUE(hasMonitor());
    EXPECT_EQ(run.status.statusMessage(), QStringLiteral("Vozudi Ridi is still processing."));
    ASSERT_TRUE(run.shown().toast);

    run.refusesTrackedTask = false;
    questions->confirmVoiceWorkflowPlanConfirmation(std::nullopt);
    EXPECT_EQ(calls.first(), QStringLiteral("dispatch:a")) << "attention steps remain: no success panel";
    EXPECT_FALSE(run.panels.pendingVoiceWorkflowPlanConfirmation());
}

TEST_F(VoiceWorkflowStatusPanelQuestionsTest, AFailedWriteOfAConfirmedPlan)
{
    struct Case {
        const char* name;
        int writtenBefore;
        bool uncertain;
        CaughtError error;
        QStringList after;
        bool errorPanel;
    };
    const CaughtError failed = VoiceWorkflowClientError { VoiceWorkflowClientError::Case::noConnectors };
    const CaughtError cancelled = PlatformErrorDescription { QStringLiteral("cancelled") };
    const std::vector<Case> cases {
        { "one of three written, none uncertain", 1, false, failed, { "finish", "retry:3" }, false },
        { "one written, another uncertain", 1, true, failed, { "finish" }, true },
        { "cancelled before any write", 0, false, cancelled, { "finish" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        run.hud.hide(StatusHUDController::DismissReason::manual);
        runID = QUuid::createUuid();
        dispatchFails = c.error;
        duringDispatch = [this, c] {
            if (c.writtenBefore)
                run.record(runID, QStringLiteral("a"), 0, VoiceWorkflowPlanStepLedgerStatus::dispatched);
            if (c.uncertain)
                run.record(runID, QStringLiteral("b"), 1, VoiceWorkflowPlanStepLedgerStatus::outcomeUnknown);
        };
        confirmPlan({ readyStep(QStringLiteral("a"), 0), readyStep(QStringLiteral("b"), 1), readyStep(QStringLiteral("c"), 2) });
        questions->confirmVoiceWorkflowPlanConfirmation(std::nullopt);
        calls.removeFirst();
        EXPECT_EQ(calls, c.after);
        const auto& shown = run.hud.currentPresentation();
        EXPECT_EQ(shown && shown->kind == StatusHUDController::Kind::error, c.errorPanel);
        EXPECT_EQ(run.eventsNamed("voice_workflow_plan_dispatch_failed").isEmpty(), c.error.as<PlatformErrorDescription>() != nullptr);
        run.analytics.events.clear();
    }
}

TEST_F(VoiceWorkflowStatusPanelQuestionsTest, TheDestinationChooser)
{
    VoiceWorkflowCandidate notes = candidate(QStringLiteral("create_note"), VoiceWorkflowActionSafetyPolicy::personalCapture);
    notes.contentPreview = QStringLiteral("  line one\nline two ") + QString(120, QLatin1Char('x'));
    notes.actionMode = VoiceWorkflowActionMode::draft;
    notes.reason = QStringLiteral("Your notes");
    VoiceWorkflowCandidate tasks = candidate(QStringLiteral("create_task"), VoiceWorkflowActionSafetyPolicy::workspaceCreate);
    tasks.contentPreview = QStringLiteral(" \n ");
    const VoiceWorkflowCandidate mail = candidate(QStringLiteral("create_draft"), VoiceWorkflowActionSafetyPolicy::communicationDraft);
    const VoiceWorkflowPlanStep step = asking(QStringLiteral("s"), 0, { notes, tasks, mail });
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    questions->presentVoiceWorkflowCandidateSelection(
        runID, plan.classificationResponse(step), { notes, tasks, mail }, session_test::now, std::nullopt, plan, QStringLiteral("s"));

    const auto& shown = run.shown();
    EXPECT_EQ(shown.title, QStringLiteral("Choose app"));
    ASSERT_EQ(shown.candidateRows.size(), 3);
    const auto& row = shown.candidateRows.first();
    EXPECT_EQ(row.id, session_test::serverID + QStringLiteral("::create_note"));
    EXPECT_TRUE(row.subtitle.endsWith(QStringLiteral(" · Your notes"))) << row.subtitle.toStdString();
    EXPECT_EQ(row.preview.size(), 96);
    EXPECT_TRUE(row.preview.startsWith(QStringLiteral("line one line two x")));
    EXPECT_EQ(shown.detail.size(), 80);
    EXPECT_EQ(shown.actions.at(1).title, QStringLiteral("Write ↵"));
    EXPECT_EQ(shown.lifecycleID, QStringLiteral("voice_workflow_selection_") + runID.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(run.panels.pendingVoiceWorkflowSelection()->expiresAt, run.clock.addSecs(15));

    struct Move {
        int delta;
        int index;
        QString confirmTitle;
        QString detail;
    };
    for (const Move& move : std::vector<Move> { { -1, 2, QStringLiteral("Create draft ↵"), QString() },
             { 1, 0, QStringLiteral("Write ↵"), QString() }, { 1, 1, QStringLiteral("Create ↵"), QString() } }) {
        questions->moveVoiceWorkflowCandidateSelection(move.delta);
        EXPECT_EQ(run.panels.pendingVoiceWorkflowSelection()->selectedIndex, move.index);
        EXPECT_EQ(run.shown().selectedCandidateIndex, move.index);
        EXPECT_EQ(run.shown().actions.at(1).title, move.confirmTitle);
    }
    EXPECT_EQ(run.shown().detail, QString()) << "a blank preview is still the candidate's own";
    EXPECT_EQ(run.shown().candidateRows.at(1).preview, QString());
    EXPECT_EQ(VoiceWorkflowStatusPanelQuestions::voiceWorkflowSelectionConfirmTitle(std::nullopt, InterfaceLanguage::chinese),
        QStringLiteral("确认 ↵"));
}

TEST_F(VoiceWorkflowStatusPanelQuestionsTest, ChoosingDuringExecutionAndAfterIt)
{
    const QList<VoiceWorkflowCandidate> two { candidate(QStringLiteral("create_task"), VoiceWorkflowActionSafetyPolicy::workspaceCreate),
        candidate(QStringLiteral("create_note"), VoiceWorkflowActionSafetyPolicy::personalCapture) };
    const VoiceWorkflowPlanStep step = asking(QStringLiteral("s"), 0, two);
    VoiceWorkflowExecutionSession session = session_test::legacySession({ step });
    runID = session.runID;
    run.open(session);
    const auto ask = [&](const VoiceWorkflowPlanResponse& plan) {
        questions->presentVoiceWorkflowCandidateSelection(
            runID, plan.classificationResponse(step), two, session_test::now, std::nullopt, plan, QStringLiteral("s"));
    };

    ask(session.response);
    questions->confirmVoiceWorkflowCandidateSelection(QUuid::createUuid());
    EXPECT_TRUE(run.panels.pendingVoiceWorkflowSelection()) << "a click on an earlier run's panel";
    questions->moveVoiceWorkflowCandidateSelection(1);
    questions->confirmVoiceWorkflowCandidateSelection(runID);
    EXPECT_FALSE(run.panels.pendingVoiceWorkflowSelection());
    EXPECT_FALSE(hasMonitor());
    EXPECT_EQ(calls, QStringList { QStringLiteral("learn:create_note") });
    EXPECT_EQ(textOf(run.eventsNamed("voice_workflow_candidate_selected").first(), "safety_policy"), QStringLiteral("personal_capture"));
    EXPECT_EQ(run.trackedTasks, 1) << "the session's loop goes on";

    // The step is no longer in the session: the plan kept with the question goes on, and its
    // write keeps the session's request context.
    calls.clear();
    VoiceWorkflowExecutionSession other = session_test::contractSession({ readyStep(QStringLiteral("x"), 0) });
    other.runID = runID;
    run.open(other);
    VoiceWorkflowPlanResponse kept = session_test::legacySession({ step }).response;
    ask(kept);
    questions->confirmVoiceWorkflowCandidateSelection(std::nullopt);
    EXPECT_EQ(calls, (QStringList { "learn:create_task", "dispatch:s:hud:bound" }));
}

TEST_F(VoiceWorkflowStatusPanelQuestionsTest, KeysOfTheStatusPanelOnly)
{
    const QList<VoiceWorkflowCandidate> two { candidate(QStringLiteral("create_task"), VoiceWorkflowActionSafetyPolicy::workspaceCreate),
        candidate(QStringLiteral("create_note"), VoiceWorkflowActionSafetyPolicy::personalCapture) };
    const VoiceWorkflowPlanStep step = asking(QStringLiteral("s"), 0, two);
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    questions->presentVoiceWorkflowCandidateSelection(
        runID, plan.classificationResponse(step), two, session_test::now, std::nullopt, plan, QStringLiteral("s"));

    struct Case {
        const char* name;
        QWidget* target;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Key> expected;
    };
    const std::vector<Case> cases {
        { "Return", &statusWindow, Qt::Key_Return, Qt::NoModifier, Key::confirm },
        { "keypad Enter carries its keypad flag", &statusWindow, Qt::Key_Enter, Qt::KeypadModifier, Key::confirm },
        { "Escape", &statusWindow, Qt::Key_Escape, Qt::NoModifier, Key::cancel },
        { "Down", &statusWindow, Qt::Key_Down, Qt::NoModifier, Key::down },
        { "Command held", &statusWindow, Qt::Key_Return, Qt::MetaModifier, std::nullopt },
        { "Shift held", &statusWindow, Qt::Key_Down, Qt::ShiftModifier, std::nullopt },
        { "a letter", &statusWindow, Qt::Key_A, Qt::NoModifier, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(VoiceWorkflowSelectionKeyMonitor::keyOf(event), c.expected);
    }

    // Delivered to another window, Return does nothing here; to the status panel it moves and
    // confirms.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&otherWindow, &down);
    EXPECT_EQ(run.panels.pendingVoiceWorkflowSelection()->selectedIndex, 0);
    QCoreApplication::sendEvent(&statusWindow, &down);
    EXPECT_EQ(run.panels.pendingVoiceWorkflowSelection()->selectedIndex, 1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&statusWindow, &repeat);
    EXPECT_EQ(run.panels.pendingVoiceWorkflowSelection()->selectedIndex, 0) << "auto-repeat moves too, wrapping";

    // A plan confirmation takes the keys first; its arrows pass.
    confirmPlan({ readyStep(QStringLiteral("a"), 0) });
    EXPECT_FALSE(questions->handleVoiceWorkflowSelectionKey(Key::down));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&otherWindow, &escape);
    EXPECT_TRUE(calls.isEmpty()) << "Escape in another window is that window's";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::sendEvent(&statusWindow, &enter);
    EXPECT_FALSE(run.panels.pendingVoiceWorkflowPlanConfirmation());
    EXPECT_TRUE(run.panels.pendingVoiceWorkflowSelection()) << "the plan was confirmed, not the chooser";
    EXPECT_FALSE(hasMonitor());
    QCoreApplication::sendEvent(&statusWindow, &escape);
    EXPECT_TRUE(calls.filter(QStringLiteral("cancel")).isEmpty()) << "a removed monitor takes no key";
}

TEST(VoiceWorkflowClarificationFlows, TheRunsDriverAsksThroughTheJoinedFlows)
{
    execution_test::Fixture run;
    VoiceWorkflowFieldClarificationFlowHost fieldHost;
    fieldHost.coordinator = run.coordinator.get();
    VoiceWorkflowStatusPanelQuestionsHost statusHost;
    VoiceWorkflowClarificationFlows flows(std::move(fieldHost), std::move(statusHost));

    // A plan that must be confirmed whole: the loop asks, Run goes on with the session.
    VoiceWorkflowExecutionSession session = session_test::legacySession({ readyStep(QStringLiteral("a"), 0) });
    session.requiresFullPlanConfirmation = true;
    run.open(session);
    run.advance(session.runID);
    ASSERT_TRUE(run.panels.pendingVoiceWorkflowPlanConfirmation());
    EXPECT_EQ(run.shown().title, QStringLiteral("Confirm 1 actions"));
    run.shown().actions.at(1).handler();
    EXPECT_EQ(run.writer->writes, QStringList { QStringLiteral("a") });

    // A step without a focused field that the driver asks about ends in the needs-attention panel.
    VoiceWorkflowPlanStep vague = readyStep(QStringLiteral("v"), 0);
    vague.status = VoiceWorkflowPlanStepStatus::needsClarification;
    vague.needsClarification = true;
    vague.isDispatchable = false;
    vague.reason = QStringLiteral("Which account?");
    const VoiceWorkflowExecutionSession asking = session_test::legacySession({ vague });
    flows.fields().presentVoiceWorkflowFieldClarification(
        asking.runID, asking.response, vague, asking.startedAt, std::nullopt, 0);
    EXPECT_EQ(run.shown().title, QStringLiteral("Needs attention"));
    EXPECT_EQ(run.shown().detail, QStringLiteral("Which account?"));
}

} // namespace status_panel_questions_test
} // namespace venkal
