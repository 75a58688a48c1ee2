// The status panel's questions on a real X server with openbox: the destination chooser and the
// plan confirmation take the keyboard, the keys typed with xdotool move and confirm there, and
// Return typed into another window of the program (the main window, the clarification panel) is
// that window's; a stopped run's recovery and plan-retry panels work by the keyboard alone.
// The panels run on xcb in a child of the test program; the parent owns the desktop.
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/status_hud_panel.h"
#include "platform/linux/qt_screen_environment.h"
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/focused_control.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "ui-kit/access/keyboard_focus.h"
#include "voice-workflows/clarification/voice_workflow_status_panel_questions.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace venkal {
namespace status_panel_keys_desktop_test {

testing::TestDesktop* desktop = nullptr;

class StatusPanelKeysDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            desktop = new testing::TestDesktop(testing::TestDesktop::Options { .windowManager = true, .accessibility = false });
    }
    static void TearDownTestSuite()
    {
        delete desktop;
        desktop = nullptr;
    }
    void runOnDesktop()
    {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
        testing::runCurrentTestInXcbChild(desktop->environment());
    }
    // `window` shown and brought to the front, `field` in it with the keyboard.
    static ::testing::AssertionResult showWithTheKeys(QWidget& window, QLineEdit& field)
    {
        window.resize(400, 200);
        window.show();
        if (auto shown = testing::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, "the window"); !shown)
            return shown;
        if (!testing::xdotoolActivate(window.winId()))
            return ::testing::AssertionFailure() << "the window was not activated";
        field.setFocus();
        return ::testing::AssertionSuccess();
    }
};

VoiceWorkflowCandidate candidate(const QString& tool)
{
    VoiceWorkflowCandidate made;
    made.serverID = session_test::serverID;
    made.serverName = QStringLiteral("Todoist");
    made.toolName = tool;
    made.displayName = QStringLiteral("Todoist ") + tool;
    return made;
}

TEST_F(StatusPanelKeysDesktop, TheChoosersKeysAreTheStatusPanelsOnly)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    QtScreenEnvironment screens;
    execution_test::Fixture run;
    run.hud.setPanelHost(std::make_unique<StatusHUDPanel>(&screens));
    auto* panelHost = static_cast<StatusHUDPanel*>(run.hud.panelHost());
    QStringList calls;
    VoiceWorkflowStatusPanelQuestionsHost host;
    host.coordinator = run.coordinator.get();
    host.statusPanelWindow = [panelHost]() -> QWidget* { return panelHost->panel(); };
    host.cancelCandidateSelection = [&](const std::optional<QUuid>&, const QString& reason, bool) { calls.append(reason); };
    VoiceWorkflowStatusPanelQuestions questions(std::move(host));

    // Another window of the program, with a text field that has the keyboard.
    QWidget mainWindow;
    auto* field = new QLineEdit(&mainWindow);
    ASSERT_TRUE(showWithTheKeys(mainWindow, *field));

    const QList<VoiceWorkflowCandidate> three { candidate(QStringLiteral("a")), candidate(QStringLiteral("b")), candidate(QStringLiteral("c")) };
    VoiceWorkflowPlanStep step = session_test::readyStep(QStringLiteral("s"), 0);
    step.routeCandidates = three;
    const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step });
    const QUuid runID = QUuid::createUuid();
    questions.presentVoiceWorkflowCandidateSelection(
        runID, plan.classificationResponse(step), three, session_test::now, std::nullopt, plan, step.id);
    ASSERT_TRUE(panelHost->panel());
    ASSERT_TRUE(testing::waitUntil([&] { return panelHost->panel()->windowHandle()->isExposed(); }, "the status panel to map"));
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == panelHost->panel()->winId(); }, "the status panel to take the keys"));

    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Up")));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return run.panels.pendingVoiceWorkflowSelection()->selectedIndex == 2; }, "Up to wrap to the last app"));
    EXPECT_EQ(run.shown().selectedCandidateIndex, 2);

    // Return in the main window is the main window's: the chooser stays.
    ASSERT_TRUE(testing::xdotoolActivate(mainWindow.winId()));
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == mainWindow.winId(); }, "the main window to have the keys"));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Return")));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Escape")));
    ASSERT_TRUE(testing::desktopToolOutput(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("ok") }));
    ASSERT_TRUE(testing::waitUntil([&] { return field->text() == QLatin1String("ok"); }, "the keys to reach the main window"));
    EXPECT_TRUE(run.panels.pendingVoiceWorkflowSelection());
    EXPECT_TRUE(calls.isEmpty());

    // Back in the status panel, keypad Enter confirms the highlighted app.
    ASSERT_TRUE(testing::xdotoolActivate(panelHost->panel()->winId()));
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == panelHost->panel()->winId(); }, "the status panel again"));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("KP_Enter")));
    ASSERT_TRUE(testing::waitUntil([&] { return !run.panels.pendingVoiceWorkflowSelection(); }, "keypad Enter to confirm"));
    ASSERT_EQ(run.eventsNamed("voice_workflow_candidate_selected").size(), 1);
    EXPECT_EQ(execution_test::integerOf(run.eventsNamed("voice_workflow_candidate_selected").first(), "selected_index"), 2);
    EXPECT_FALSE(run.panels.voiceWorkflowSelectionKeyMonitor());
}

// Tab until the focus is on the control named `name`, at most `presses` times.
bool tabTo(const QString& name, int presses = 6)
{
    for (int press = 0; press < presses; ++press) {
        if (testing::focusedControlName() == name)
            return true;
        const QString before = testing::focusedControlName();
        if (!testing::xdotoolKey(QStringLiteral("Tab")))
            return false;
        if (!testing::waitUntil([&] { return testing::focusedControlName() != before; }, "Tab to move the focus"))
            return false;
    }
    return testing::focusedControlName() == name;
}

// The panels of a stopped run by the keyboard alone: the recovery panel takes the keys as it
// shows, its field takes the typing, Tab reaches its actions and Escape finishes the run; after
// a write whose outcome is unknown Space answers "Stop remaining"; the plan-retry panel appears
// without the keys and, brought forward, gives "Close" the focus, Tab reaches "Retry unfinished
// only" and Escape closes the offer.
TEST_F(StatusPanelKeysDesktop, TheStoppedRunsPanelsWorkByTheKeyboardAlone)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    QtScreenEnvironment screens;
    execution_test::Fixture run;
    run.hud.setPanelHost(std::make_unique<StatusHUDPanel>(&screens));
    auto* panelHost = static_cast<StatusHUDPanel*>(run.hud.panelHost());

    // Another window of the program has the keyboard, as the main window may.
    QWidget mainWindow;
    auto* field = new QLineEdit(&mainWindow);
    ASSERT_TRUE(showWithTheKeys(mainWindow, *field));
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == mainWindow.winId(); }, "the main window's keys"));

    // The recovery panel of a step that did not complete: the keys are its own at once, the
    // field takes the typing, Tab reaches "Finish" and "Retry", and Escape finishes the run.
    {
        SCOPED_TRACE("recovery");
        VoiceWorkflowExecutionSession session = session_test::legacySession({ session_test::readyStep("a", 0) });
        session.setRecovery(VoiceWorkflowExecutionRecoveryKind::retryableFailure, QStringLiteral("a"), "Todoist did not answer.", true);
        run.open(session);
        run.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
        ASSERT_TRUE(panelHost->panel());
        ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == panelHost->panel()->winId(); },
            "the recovery panel to take the keys"));
        ASSERT_TRUE(testing::waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, "its field"));
        ASSERT_TRUE(testing::xdotoolType(QStringLiteral("add milk")));
        ASSERT_TRUE(testing::waitUntil(
            [&] { return run.pending() && run.pending()->recovery && run.pending()->recovery->input == QLatin1String("add milk"); },
            "the typing kept on the run"));
        EXPECT_TRUE(field->text().isEmpty()) << "the main window took keys meant for the panel";
        ASSERT_TRUE(tabTo(QStringLiteral("Finish"))) << "focus on " << testing::focusedControlName().toStdString();
        EXPECT_TRUE(KeyboardFocus::showsRing(*QApplication::focusWidget()));
        ASSERT_TRUE(tabTo(QStringLiteral("Retry"))) << "focus on " << testing::focusedControlName().toStdString();
        ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Escape")));
        ASSERT_TRUE(testing::waitUntil([&] { return !run.pending(); }, "Escape to finish the run"));
        EXPECT_TRUE(testing::waitUntil([&] { return !panelHost->isPanelVisible(); }, "the panel gone"));
    }

    // After a write whose outcome is unknown: the only way on is "Stop remaining", pressed by Space.
    {
        SCOPED_TRACE("unknown outcome");
        // The run's first write was sent and its answer lost: the run stops at the question.
        const VoiceWorkflowExecutionSession session
            = session_test::contractSession({ session_test::readyStep("a", 0), session_test::readyStep("b", 1) });
        run.open(session);
        run.writer->script("a",
            testing::ScriptedVoiceWorkflowStepWriter::Answer::failedAfterSending(CaughtError(VoiceWorkflowClientError {})));
        run.advance(session.runID);
        ASSERT_TRUE(run.pending() && run.pending()->unknownOutcomeGate);
        ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == panelHost->panel()->winId(); },
            "the unknown-outcome panel to take the keys"));
        const QString stop = run.shown().actions.first().title;
        ASSERT_TRUE(tabTo(stop)) << "focus on " << testing::focusedControlName().toStdString();
        ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("space")));
        ASSERT_TRUE(testing::waitUntil([&] { return !run.pending(); }, "Space to stop the remaining actions"));
        EXPECT_EQ(run.store.entry(session.runID)->status, VoiceWorkflowRunStatus::outcomeUnknown);
        EXPECT_EQ(run.writer->writes, QStringList { "a" }) << "nothing is written after a stop";
    }

    // The plan-retry panel leaves the keys where they were; brought forward it takes them:
    // "Close" first, Tab to "Retry unfinished only", Escape closes the offer.
    {
        SCOPED_TRACE("plan retry");
        ASSERT_TRUE(testing::xdotoolActivate(mainWindow.winId()));
        ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == mainWindow.winId(); }, "the main window again"));
        const VoiceWorkflowExecutionSession session = session_test::legacySession(
            { session_test::readyStep("a", 0), session_test::readyStep("b", 1) });
        run.open(session);
        run.record(session.runID, "a", 0, VoiceWorkflowPlanStepLedgerStatus::dispatched);
        run.record(session.runID, "b", 1, VoiceWorkflowPlanStepLedgerStatus::failed);
        run.coordinator->presentVoiceWorkflowPlanRetry(execution_test::planRetryOf(session));
        ASSERT_TRUE(run.panels.pendingVoiceWorkflowPlanRetry());
        HUDPanelWindow* panel = panelHost->panel();
        ASSERT_TRUE(testing::waitUntil([&] { return panel->isVisible() && panel->windowHandle()->isExposed(); }, "the retry panel"));
        EXPECT_EQ(testing::xdotoolInputFocus(), mainWindow.winId()) << "the retry panel took the keys at once";
        ASSERT_TRUE(testing::xdotoolActivate(panel->winId()));
        ASSERT_TRUE(testing::waitUntil([&] { return testing::focusedControlName() == QLatin1String("Close"); }, "Close to take the focus"))
            << "focus on " << testing::focusedControlName().toStdString();
        ASSERT_TRUE(tabTo(QStringLiteral("Retry unfinished only"))) << "focus on " << testing::focusedControlName().toStdString();
        ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Escape")));
        ASSERT_TRUE(testing::waitUntil([&] { return !run.panels.pendingVoiceWorkflowPlanRetry(); }, "Escape to close the offer"));
        EXPECT_EQ(run.store.entry(session.runID)->status, VoiceWorkflowRunStatus::partiallyDispatched);
    }
}

} // namespace status_panel_keys_desktop_test
} // namespace venkal
