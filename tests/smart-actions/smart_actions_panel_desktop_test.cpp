// The Smart Actions, smart-reply and reply-intent panels on a real X server with openbox, beside
// the target test application: where the panel lands, which window keeps the keyboard focus,
// where keys go and how the arbiter hands the screen from one panel to the next. The panels run
// on xcb in a child of the test program; the parent owns the desktop and the target.

#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "platform/linux/qt_screen_environment.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_panel.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "smart-actions/reply/smart_reply_hud_panel.h"
#include "smart-actions/reply/smart_reply_intent_panel_controller.h"
#include "smart-actions/reply/smart_reply_intent_window.h"
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/desktop/xcb_child_test.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace venkal {
namespace smart_actions_panel_desktop_test {

constexpr char kTargetVariable[] = "VENKAL_SMART_ACTIONS_DESKTOP_TARGET_WINDOW";

testing::TestDesktop* desktop = nullptr;

quint64 targetWindow()
{
    return qEnvironmentVariable(kTargetVariable).toULongLong();
}

class SmartActionsPanelDesktop : public ::testing::Test {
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

    ::testing::AssertionResult targetIsFocused()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return ::testing::AssertionFailure() << "not on xcb";
        return testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the focus");
    }

    static SmartTranslateHUDPresentation draft()
    {
        SmartTranslateHUDPresentation presentation;
        presentation.messageText = QStringLiteral("Selected text from the target");
        presentation.isMessagePreviewReadOnly = true;
        presentation.actionOptions = { { { QStringLiteral("translate"), ContentActionKind::translate }, QStringLiteral("Translate") },
            { { QStringLiteral("summarize"), ContentActionKind::summarize }, QStringLiteral("Summarize") } };
        presentation.selectedActionID = QStringLiteral("translate");
        return presentation;
    }

    std::unique_ptr<testing::TargetApp> target;
};

TEST_F(SmartActionsPanelDesktop, CapturedDraftLeavesTheFocusTypeableDraftTakesTheKeys)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    ASSERT_TRUE(targetIsFocused());
    QtScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter(&screens);
    SmartTranslateHUDController controller(&screens, &arbiter);
    controller.setPanelHost(std::make_unique<SmartTranslateHUDPanel>(QString::fromLatin1(SmartTranslateHUDPanel::smartActionsRole)));
    auto* host = static_cast<SmartTranslateHUDPanel*>(controller.panelHost());

    // A captured selection shows without focus: the source keeps its selection and its keys.
    controller.show(draft());
    ASSERT_TRUE(host->panel());
    ASSERT_TRUE(testing::waitUntil([&] { return host->panel()->windowHandle()->isExposed(); }, "the panel to map"));
    EXPECT_TRUE(testing::xpropWindowRole(host->panel()->winId()).contains(QLatin1String("venkal-smart-actions-hud")));
    EXPECT_EQ(testing::xdotoolInputFocus(), targetWindow()) << "a captured draft took the focus";
    const ScreenDescription screen = *screens.mainScreen();
    const QRect frame = host->panel()->geometry();
    EXPECT_EQ(frame.size(), QSize(632, 112));
    EXPECT_EQ(frame.x(), screen.frame.x() + (screen.frame.width() - 632) / 2);
    EXPECT_EQ(frame.y(), screen.visibleFrame.y() + screen.visibleFrame.height() - 80 - 112);

    // A typeable draft takes the keyboard; Escape and the arrows reach its callbacks.
    int closes = 0;
    int moves = 0;
    SmartTranslateHUDPresentation typeable = draft();
    typeable.isMessagePreviewReadOnly = false;
    typeable.allowsTextEditing = true;
    typeable.shouldFocusInput = true;
    typeable.onClose = [&] { ++closes; };
    typeable.onMoveActionSelection = [&](int step) { moves += step; };
    controller.show(typeable);
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == host->panel()->winId(); }, "the panel to take the focus"));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Right")));
    ASSERT_TRUE(testing::waitUntil([&] { return moves == 1; }, "the arrow to move the selection"));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Escape")));
    ASSERT_TRUE(testing::waitUntil([&] { return closes == 1; }, "Escape to close"));

    // Another HUD taking the screen hides this one.
    SmartReplyHUDController reply(&screens, &arbiter);
    reply.setPanelHost(std::make_unique<SmartReplyHUDPanel>());
    SmartReplyHUDPresentation result;
    result.mode = SmartReplyHUDPresentation::Mode::result;
    result.replyCandidates = { QStringLiteral("Sure.") };
    reply.show(result);
    EXPECT_FALSE(controller.displayedPresentation());
    auto* replyHost = static_cast<SmartReplyHUDPanel*>(reply.panelHost());
    ASSERT_TRUE(testing::waitUntil([&] { return replyHost->panel()->windowHandle()->isExposed(); }, "the reply panel to map"));
    EXPECT_TRUE(testing::xpropWindowRole(replyHost->panel()->winId()).contains(QLatin1String("venkal-smart-reply-hud")));
    EXPECT_EQ(replyHost->panel()->size(), QSize(648, 54 + 64));
    reply.hide();
}

TEST_F(SmartActionsPanelDesktop, ReplyIntentTakesTheKeyboardAndCancelsOnEscape)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    ASSERT_TRUE(targetIsFocused());
    SmartReplyIntentPanelController intent;
    int cancels = 0;
    intent.show(InterfaceLanguage::english, 100, SmartReplyFollowUpKind::reply, {}, [&] { ++cancels; });
    ASSERT_TRUE(intent.window());
    const quint64 window = intent.window()->winId();
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xpropWindowRole(window).contains(QLatin1String("venkal-reply-intent-panel")); },
        "the intent window's role"));
    ASSERT_TRUE(testing::waitUntil([&] { return QGuiApplication::focusWindow() == intent.window()->windowHandle(); },
        "the intent window to take the keyboard"));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Escape")));
    ASSERT_TRUE(testing::waitUntil([&] { return cancels == 1; }, "Escape to cancel"));
    // Cancel reports only; the caller hides, and hiding never reports.
    EXPECT_TRUE(intent.isOpen());
    intent.hide();
    EXPECT_EQ(cancels, 1);
}

} // namespace smart_actions_panel_desktop_test
} // namespace venkal
