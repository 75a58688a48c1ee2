// The correction-learning card and the dictionary manager's window on a real X server with
// openbox, beside the target test application: the window manager decides where the focus
// goes when the card maps and which window a click lands in, none of which the offscreen
// platform shows. The card runs on xcb in a child of the test program; the parent owns the
// desktop and the target application.

#include "app/hub/app_state.h"
#include "learning/hud/correction_learning_hud_controller.h"
#include "learning/hud/correction_learning_hud_panel.h"
#include "learning/views/correction_learning_views.h"
#include "learning/views/personal_dictionary_manager_window_controller.h"
#include "app/design/hud/hud_panel_window.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/linux/qt_screen_environment.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/desktop/xcb_child_test.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace venkal {
namespace {

constexpr char kCardDesktopTargetVariable[] = "VENKAL_CARD_DESKTOP_TARGET_WINDOW";

testing::TestDesktop* cardDesktop = nullptr;

// xdotool from the child, with the event loop turning so that Qt keeps answering the server.
std::optional<QByteArray> cardDesktopTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted(10000))
        return std::nullopt;
    if (!testing::waitUntil([&] { return tool.state() == QProcess::NotRunning; }, "xdotool"))
        return std::nullopt;
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

std::optional<QByteArray> cardXdotool(const QStringList& arguments)
{
    return cardDesktopTool(QStringLiteral("xdotool"), arguments);
}

QString cardWindowProperty(quint64 window, const QString& name)
{
    const std::optional<QByteArray> out
        = cardDesktopTool(QStringLiteral("xprop"), { QStringLiteral("-id"), QString::number(window), name });
    return out ? QString::fromUtf8(*out) : QString();
}

// XGetInputFocus, not walked up to a client.
quint64 cardInputFocus()
{
    const std::optional<QByteArray> out = cardXdotool({ QStringLiteral("getwindowfocus"), QStringLiteral("-f") });
    return out ? out->trimmed().toULongLong() : 0;
}

quint64 cardTargetWindow()
{
    return qEnvironmentVariable(kCardDesktopTargetVariable).toULongLong();
}

class CardOnDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            cardDesktop = new testing::TestDesktop(testing::TestDesktop::Options { .windowManager = true, .accessibility = false });
    }
    static void TearDownTestSuite()
    {
        delete cardDesktop;
        cardDesktop = nullptr;
    }

    void runBesideTarget()
    {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool"), QStringLiteral("xprop") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(cardDesktop->isRunning()) << cardDesktop->errorText().toStdString();
        target = std::make_unique<testing::TargetApp>(*cardDesktop, testing::TargetApp::Options { .accessibility = false, .extraArguments = {} });
        ASSERT_TRUE(target->start()) << target->errorText().toStdString();
        ASSERT_TRUE(cardDesktop->activateWindow(target->windowId()).succeeded());
        QProcessEnvironment environment = cardDesktop->environment();
        environment.insert(QString::fromLatin1(kCardDesktopTargetVariable), QString::number(target->windowId()));
        testing::runCurrentTestInXcbChild(environment);
    }

    ::testing::AssertionResult targetIsFocused()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return ::testing::AssertionFailure() << "not on xcb";
        if (cardTargetWindow() == 0)
            return ::testing::AssertionFailure() << "no target window";
        return testing::waitUntil([] { return cardInputFocus() == cardTargetWindow(); }, "the target to have the focus");
    }

    std::unique_ptr<testing::TargetApp> target;
};

TEST_F(CardOnDesktop, CardLeavesTheFocusOnTheTargetAndRemembersByClick)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    ASSERT_TRUE(targetIsFocused());
    QtScreenEnvironment screens;
    CorrectionLearningHUDController card(&screens);
    card.setPanelHost(std::make_unique<CorrectionLearningHUDPanel>(&screens));
    int remembered = 0;
    correction_learning_card::Candidate candidate;
    candidate.candidate = { QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"), CorrectionCandidateKind::contextualCorrection };
    candidate.onRemember = [&] { ++remembered; };
    card.show(candidate, InterfaceLanguage::english);

    HUDPanelWindow* panel = static_cast<CorrectionLearningHUDPanel*>(card.panelHost())->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowRole(), QStringLiteral("venkal-correction-learning-hud"));
    ASSERT_TRUE(testing::waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }, "the card to map"));
    // openbox sets the allowed actions once it manages a window: it has then also decided
    // whether the window gets the focus.
    ASSERT_TRUE(testing::waitUntil([&] {
        return cardWindowProperty(panel->winId(), QStringLiteral("_NET_WM_ALLOWED_ACTIONS")).contains(QLatin1String("_NET_WM_ACTION"));
    }, "the window manager to take the card on"));
    // On every desktop.
    EXPECT_TRUE(cardWindowProperty(panel->winId(), QStringLiteral("_NET_WM_DESKTOP"))
                    .contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL) = 4294967295")));
    EXPECT_EQ(cardInputFocus(), cardTargetWindow()) << "the card took the focus from the target";

    auto* rememberButton = panel->findChild<QAbstractButton*>(QStringLiteral("remember"));
    ASSERT_NE(rememberButton, nullptr);
    const QPoint centre = rememberButton->mapToGlobal(rememberButton->rect().center());
    ASSERT_TRUE(cardXdotool({ QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()) }));
    ASSERT_TRUE(cardXdotool({ QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(testing::waitUntil([&] { return remembered == 1; }, "the click to remember"));
    EXPECT_EQ(cardInputFocus(), cardTargetWindow()) << "the click moved the focus";
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
}

TEST_F(CardOnDesktop, TwoOpeningsGiveOneManagerWindow)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    ASSERT_TRUE(targetIsFocused());
    QTemporaryDir store;
    LifecycleNotices lifecycle;
    AppState hub(testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), store.path(), lifecycle), HubServices {});
    CorrectionLearningViews views(hub, {}, CorrectionLearningViews::Options {});
    views.openPersonalDictionaryManager(InterfaceLanguage::english);
    ASSERT_NE(views.managerWindow(), nullptr);
    QWidget* window = views.managerWindow()->window();
    views.openPersonalDictionaryManager(InterfaceLanguage::english);
    EXPECT_EQ(views.managerWindow()->window(), window);
    ASSERT_TRUE(testing::waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, "the window to map"));
    ASSERT_TRUE(testing::waitUntil([&] {
        const std::optional<QByteArray> found = cardXdotool(
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Personal Dictionary$") });
        return found && found->trimmed().split('\n').size() == 1;
    }, "one visible manager window"));
    // Opening raises and activates it: it has the focus now.
    EXPECT_TRUE(testing::waitUntil([&] { return cardInputFocus() == window->winId(); }, "the manager to take the focus"));
}

} // namespace
} // namespace venkal
