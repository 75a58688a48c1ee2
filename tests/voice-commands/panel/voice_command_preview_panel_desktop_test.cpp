// The voice-command panel on a real X server with openbox, beside the target test application:
// it takes the keyboard when shown, Tab moves between its buttons, Return confirms the preview
// through the store and the test backend, and Escape cancels it, each typed with xdotool. The
// panel runs on xcb in a child of the test program; the parent owns the desktop and the target.
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/test_wait.h"
#include "tests/voice-commands/panel/voice_command_preview_panel_rig.h"
#include "voice-commands/panel/voice_command_preview_panel_controller.h"
#include "voice-commands/panel/voice_command_preview_panel_model.h"
#include "voice-commands/panel/voice_command_preview_panel_widget.h"
#include "tests/voice-commands/flow/voice_command_recovery_rig.h"
#include "voice-commands/panel/connect/vozudi_ridi_connection_recovery_view.h"
#include "voice-commands/panel/connect/vozudi_ridi_inline_connection_model.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace venkal {
namespace voice_command_panel_desktop_test {

using namespace voice_command_panel_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;

constexpr char kTargetVariable[] = "VENKAL_VOICE_COMMAND_PANEL_DESKTOP_TARGET_WINDOW";
testing::TestDesktop* desktop = nullptr;

quint64 targetWindow() { return qEnvironmentVariable(kTargetVariable).toULongLong(); }

QString focusedName()
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

class VoiceCommandPreviewPanelDesktop : public ::testing::Test {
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
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
        target = std::make_unique<testing::TargetApp>(*desktop, testing::TargetApp::Options { .accessibility = false, .extraArguments = {} });
        ASSERT_TRUE(target->start()) << target->errorText().toStdString();
        ASSERT_TRUE(desktop->xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target->windowId()) })
                        .succeeded());
        QProcessEnvironment environment = desktop->environment();
        environment.insert(QString::fromLatin1(kTargetVariable), QString::number(target->windowId()));
        testing::runCurrentTestInXcbChild(environment);
    }

    // Shows a two-note preview and waits until the panel holds the keyboard.
    void showPreview(PanelRig& rig, VoiceCommandPreviewPanelController& controller)
    {
        ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the focus"));
        rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
        controller.show(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        ASSERT_TRUE(controller.window());
        ASSERT_TRUE(testing::waitUntil([&] { return controller.window()->windowHandle()->isExposed(); }, "the panel to map"));
        ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == controller.window()->winId(); }, "the panel to take the keyboard"));
        ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandPreview.confirm"); },
            "the confirm button to hold the focus"));
    }

    std::unique_ptr<testing::TargetApp> target;
};

TEST_F(VoiceCommandPreviewPanelDesktop, TabMovesAndReturnConfirmsIntoTheResult)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    PanelRig rig;
    VoiceCommandPreviewPanelController controller(true);
    ASSERT_NO_FATAL_FAILURE(showPreview(rig, controller));
    EXPECT_EQ(controller.view()->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.confirm"))->text(),
        QStringLiteral("Create 2 items"));

    // Tab leaves the confirm button and comes back round to it.
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Tab")));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() != QLatin1String("voiceCommandPreview.confirm"); }, "Tab to move"));
    QStringList visited;
    for (int step = 0; step < 8 && focusedName() != QLatin1String("voiceCommandPreview.confirm"); ++step) {
        visited.append(focusedName());
        const QWidget* before = QApplication::focusWidget();
        ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Tab")));
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() != before; }, "Tab to move on"));
    }
    EXPECT_EQ(focusedName(), QStringLiteral("voiceCommandPreview.confirm")) << visited.join(',').toStdString();
    EXPECT_TRUE(visited.contains(QStringLiteral("voiceCommandPreview.cancel"))) << visited.join(',').toStdString();
    EXPECT_EQ(visited.count(QStringLiteral("voiceCommandPreview.outcomeToggle")), 2) << visited.join(',').toStdString();
    EXPECT_TRUE(rig.calls.isEmpty());

    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Return")));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "Return to confirm"));
    EXPECT_EQ(rig.calls, QStringList { "confirmed" });
    ASSERT_TRUE(controller.model());
    EXPECT_EQ(controller.model()->phase(), VoiceCommandPreviewPanelModel::Phase::result);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(rig.confirmed->outcomes.size(), 2);

    controller.dismiss();
    EXPECT_FALSE(controller.isVisible());
    ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the keyboard again"));
}

TEST_F(VoiceCommandPreviewPanelDesktop, EscapeCancelsThePreviewAndClosesThePanel)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    PanelRig rig;
    VoiceCommandPreviewPanelController controller(true);
    ASSERT_NO_FATAL_FAILURE(showPreview(rig, controller));

    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Escape")));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.calls.contains(QStringLiteral("cancel")); }, "Escape to cancel"));
    EXPECT_EQ(rig.calls, QStringList { "cancel" });
    EXPECT_FALSE(rig.store->plan());
    EXPECT_FALSE(controller.model());
    EXPECT_FALSE(controller.isVisible());
    EXPECT_TRUE(rig.plans.callsOf(QStringLiteral("confirm_preview")).isEmpty());
}

// A connect action whose request has something to connect lifts the application: the panel,
// which the user had left for another window, takes the keyboard back with the connect view's
// first option focused, as the program wires the flow's activation to the controller.
TEST_F(VoiceCommandPreviewPanelDesktop, AnOfferedRecoveryLiftsThePanelWithItsConnectViewFocused)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    voice_command_flow_test::RecoveryRig rig;
    for (VoiceCommandPreviewOutcome& outcome : rig.plan.outcomes) {
        if (outcome.outcomeID == QLatin1String("o3"))
            outcome.availability.recoveryOptions = { { QStringLiteral("apple_reminders"), std::nullopt, QStringLiteral("connect_app") } };
    }
    ASSERT_NO_FATAL_FAILURE(rig.show());
    VoiceCommandPreviewPanelController controller(true);
    ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the focus"));
    controller.show(rig.store, InterfaceLanguage::english, {}, {});
    ASSERT_TRUE(controller.window());
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == controller.window()->winId(); }, "the panel to take the keyboard"));

    // The user goes back to the other window; the panel stays up without the keyboard.
    ASSERT_TRUE(testing::desktopToolOutput(
        QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(targetWindow()) }));
    ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the focus again"));
    ASSERT_TRUE(controller.isVisible());

    std::unique_ptr<VozudiRidiInlineConnectionModel> model;
    QObject::connect(&rig.host.state, &HubPanelState::vozudiRidiConnectionRecoveryRequestChanged, &controller, [&] {
        const std::optional<VozudiRidiConnectionRecoveryRequest> offered = rig.host.state.vozudiRidiConnectionRecoveryRequest();
        if (!offered)
            return;
        model = std::make_unique<VozudiRidiInlineConnectionModel>(
            *rig.flow, *offered, rig.flow->connectionSettingsFocus(*offered).options, InterfaceLanguage::english);
        controller.showConnectionContent(new VozudiRidiConnectionRecoveryView(*model));
    });
    rig.activate = [&] { controller.activate(); };

    rig.panel.callbacks.onRecovery(rig.outcome("o3"));

    EXPECT_EQ(rig.activations, 1);
    ASSERT_TRUE(model);
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == controller.window()->winId(); }, "the panel to take the keyboard back"));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("connectOption_0"); }, "the connect view's option to hold the focus"));
    controller.dismiss();
}

} // namespace voice_command_panel_desktop_test
} // namespace venkal
