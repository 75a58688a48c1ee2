// The destination chooser and the plan confirmation on a real X server with openbox: the status
// panel takes the keyboard, the keys typed with xdotool move and confirm there, and Return typed
// into another window of the program (the main window, the clarification panel) is that window's.
// The panels run on xcb in a child of the test program; the parent owns the desktop.
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/status_hud_panel.h"
#include "platform/linux/qt_screen_environment.h"
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/test_wait.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/clarification/voice_workflow_status_panel_questions.h"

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
    mainWindow.resize(400, 200);
    mainWindow.show();
    ASSERT_TRUE(testing::waitUntil([&] { return mainWindow.windowHandle() && mainWindow.windowHandle()->isExposed(); }, "the main window"));
    ASSERT_TRUE(testing::xdotoolActivate(mainWindow.winId()));
    field->setFocus();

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

} // namespace status_panel_keys_desktop_test
} // namespace venkal
