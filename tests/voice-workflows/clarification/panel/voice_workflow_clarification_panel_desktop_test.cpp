// The clarification panel on a real X server with openbox, beside the target test application:
// where it lands, that it takes the keyboard from the target and gives it back when it hides, and
// that the keys typed with xdotool reach the option list and Escape. The panel runs on xcb in a
// child of the test program; the parent owns the desktop and the target.
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "platform/linux/qt_screen_environment.h"
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_panel.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace venkal {
namespace clarification_panel_desktop_test {

constexpr char kTargetVariable[] = "VENKAL_CLARIFICATION_DESKTOP_TARGET_WINDOW";
testing::TestDesktop* desktop = nullptr;

quint64 targetWindow()
{
    return qEnvironmentVariable(kTargetVariable).toULongLong();
}

class ClarificationPanelDesktop : public ::testing::Test {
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

    void runBesideTarget()
    {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool"), QStringLiteral("xprop") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
        target = std::make_unique<testing::TargetApp>(*desktop, testing::TargetApp::Options { .accessibility = false, .extraArguments = {} });
        ASSERT_TRUE(target->start()) << target->errorText().toStdString();
        ASSERT_TRUE(desktop->activateWindow(target->windowId()).succeeded());
        QProcessEnvironment environment = desktop->environment();
        environment.insert(QString::fromLatin1(kTargetVariable), QString::number(target->windowId()));
        testing::runCurrentTestInXcbChild(environment);
    }

    std::unique_ptr<testing::TargetApp> target;
};

TEST_F(ClarificationPanelDesktop, TakesTheKeysAndGivesThemBack)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the focus"));
    QtScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter(&screens);
    VoiceWorkflowClarificationHUDController controller(&screens, &arbiter);
    controller.setPanelHost(std::make_unique<VoiceWorkflowClarificationHUDPanel>());
    auto* host = static_cast<VoiceWorkflowClarificationHUDPanel*>(controller.panelHost());

    QStringList calls;
    VoiceWorkflowClarificationHUDPresentation question;
    question.question = QStringLiteral("Which list?");
    for (int index = 0; index < 3; ++index)
        question.options.append({ QStringLiteral("o%1").arg(index), QStringLiteral("List %1").arg(index), QString() });
    question.cancelTitle = QStringLiteral("Cancel");
    question.continueTitle = QStringLiteral("Continue");
    question.lifecycleID = QStringLiteral("L");
    question.onSelectionChange = [&](int index) { calls.append(QStringLiteral("change:%1").arg(index)); };
    question.onOptionSelect = [&](int index) { calls.append(QStringLiteral("select:%1").arg(index)); };
    question.onCancel = [&] { calls.append(QStringLiteral("cancel")); };
    controller.show(question);

    ASSERT_TRUE(host->panel());
    ASSERT_TRUE(testing::waitUntil([&] { return host->panel()->windowHandle()->isExposed(); }, "the panel to map"));
    EXPECT_TRUE(testing::xpropWindowRole(host->panel()->winId()).contains(QLatin1String("venkal-voice-workflow-clarification-hud")));
    const ScreenDescription screen = *screens.mainScreen();
    const QRect frame = host->panel()->geometry();
    EXPECT_EQ(frame.size(), QSize(552, 3 * 52 + 176 + 32));
    EXPECT_EQ(frame.x(), screen.frame.x() + (screen.frame.width() - 552) / 2);
    EXPECT_EQ(frame.y(), screen.visibleFrame.y() + screen.visibleFrame.height() - 80 - frame.height());
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == host->panel()->winId(); }, "the panel to take the keyboard"));

    // The keys typed reach the option list: a move, then the third option by its digit.
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Down")));
    ASSERT_TRUE(testing::waitUntil([&] { return calls.contains(QStringLiteral("change:1")); }, "Down to move the highlight"));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("3")));
    ASSERT_TRUE(testing::waitUntil([&] { return calls.contains(QStringLiteral("select:2")); }, "3 to choose the third option"));
    EXPECT_EQ(controller.form()->selectedIndex(), 2);
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Escape")));
    ASSERT_TRUE(testing::waitUntil([&] { return calls.contains(QStringLiteral("cancel")); }, "Escape to cancel"));
    EXPECT_EQ(calls.count(QStringLiteral("select:2")), 1);

    controller.hide();
    ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the keyboard again"));
}

} // namespace clarification_panel_desktop_test
} // namespace venkal
