#include "platform/linux/x11/x11_desktop_session.h"

#include "platform/linux/process_launch_date.h"
#include "platform/linux/x11/x_frontmost_application_lookup.h"

#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::TargetApp;
using testing::TestDesktop;

std::string describeApplication(const std::optional<RunningApplication>& application)
{
    if (!application)
        return "none";
    return QStringLiteral("pid %1, %2").arg(application->processIdentifier).arg(application->bundleIdentifier.value_or(QString())).toStdString();
}

struct FrontmostCase {
    const char* name;
    bool windowManager;
    XFrontmostApplicationLookup::Window::Source expectedSource;
};

class X11DesktopSessionFrontmostTest : public ::testing::TestWithParam<FrontmostCase> { };

// With a window manager the active window names the application; without one, the input
// focus does. Either way the pid is the server's, not what the window claims.
TEST_P(X11DesktopSessionFrontmostTest, TheFrontmostApplicationIsTheFocusedTargetApplication)
{
    TestDesktop desktop(TestDesktop::Options { .windowManager = GetParam().windowManager, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    TargetApp app(desktop, { .accessibility = false });
    ASSERT_TRUE(app.start()) << app.errorText().toStdString();
    ASSERT_TRUE(app.command({ { "command", "activate" } })) << app.errorText().toStdString();
    // A window may say anything of itself: the lookup must not believe it.
    const auto lie = desktop.run(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(app.windowId()), QStringLiteral("-f"), QStringLiteral("_NET_WM_PID"),
            QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WM_PID"), QStringLiteral("1") });
    ASSERT_TRUE(lie.succeeded()) << lie.description.toStdString();

    X11DesktopSession session(desktop.displayName());
    ASSERT_TRUE(session.isAvailable()) << session.unavailableReason().toStdString();
    XFrontmostApplicationLookup lookup(desktop.displayName());
    std::optional<XFrontmostApplicationLookup::Window> window;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            window = lookup.frontmostWindow();
            return window && window->id == app.windowId();
        },
        "the target application's window in front"));
    EXPECT_EQ(window->source, GetParam().expectedSource);

    const auto frontmost = testing::resultOf(session.frontmostApplication());
    ASSERT_TRUE(frontmost.has_value());
    EXPECT_EQ(frontmost->processIdentifier, app.pid()) << describeApplication(frontmost);
    EXPECT_EQ(frontmost->launchDate, processLaunchDate(app.pid()));
    EXPECT_TRUE(frontmost->launchDate.has_value());
    EXPECT_EQ(frontmost->bundleIdentifier, std::optional<QString>(QStringLiteral("venkal-test-target-app")));
    EXPECT_EQ(session.frontmostApplicationBlocking(), frontmost);
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11DesktopSessionFrontmostTest,
    ::testing::Values(FrontmostCase { "windowManager", true, XFrontmostApplicationLookup::Window::Source::activeWindow },
        FrontmostCase { "noWindowManager", false, XFrontmostApplicationLookup::Window::Source::inputFocus }),
    [](const ::testing::TestParamInfo<FrontmostCase>& info) { return std::string(info.param.name); });

// The window manager keeps the input focus on a window of its own when no application is
// active: that is nobody's.
TEST(X11DesktopSessionTest, NothingInFrontWhenNoApplicationIsActive)
{
    TestDesktop desktop(TestDesktop::Options { .windowManager = true, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    X11DesktopSession session(desktop.displayName());
    const auto empty = testing::resultOf(session.frontmostApplication());
    EXPECT_EQ(empty, std::nullopt) << describeApplication(empty);

    qint64 pid = 0;
    {
        TargetApp app(desktop, { .accessibility = false });
        ASSERT_TRUE(app.start()) << app.errorText().toStdString();
        pid = app.pid();
        ASSERT_TRUE(testing::waitUntil([&] { return session.frontmostApplicationBlocking().has_value(); }, "the application in front"));
        EXPECT_EQ(session.frontmostApplicationBlocking()->processIdentifier, pid);
    }
    std::optional<RunningApplication> after;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            after = session.frontmostApplicationBlocking();
            return !after || after->processIdentifier != pid;
        },
        "the application gone from the front"));
    EXPECT_EQ(after, std::nullopt) << describeApplication(after);
}

TEST(X11DesktopSessionTest, CountersFollowTheUsersInputThroughTheSession)
{
    TestDesktop desktop(TestDesktop::Options { .windowManager = false, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    X11DesktopSession session(desktop.displayName());
    const auto before = session.physicalInputCounters();
    ASSERT_TRUE(before.has_value());
    const auto run = desktop.xdotool({ QStringLiteral("key"), QStringLiteral("x"), QStringLiteral("click"), QStringLiteral("3") });
    ASSERT_TRUE(run.succeeded()) << run.description.toStdString();
    const auto after = session.physicalInputCounters();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->keyDown, before->keyDown + 1);
    EXPECT_EQ(after->rightMouseDown, before->rightMouseDown + 1);
    EXPECT_EQ(after->leftMouseDown, before->leftMouseDown);
}

TEST(X11DesktopSessionTest, WithoutADisplayNothingIsReadAndTheReasonIsGiven)
{
    X11DesktopSession session(QByteArrayLiteral(":65002"));
    EXPECT_FALSE(session.isAvailable());
    EXPECT_TRUE(session.unavailableReason().contains(QStringLiteral(":65002"))) << session.unavailableReason().toStdString();
    EXPECT_EQ(testing::resultOf(session.frontmostApplication()), std::nullopt);
    EXPECT_EQ(session.physicalInputCounters(), std::nullopt);
    EXPECT_FALSE(testing::resultOf(session.activateApplication(RunningApplication { .processIdentifier = 1 })));
}

// The window manager honours the request as the user's own: the application behind comes to
// the front. A process that is gone, or a pid now naming a later process, is not activated.
TEST(X11DesktopSessionTest, ActivatingAnApplicationBringsItsWindowToTheFront)
{
    TestDesktop desktop(TestDesktop::Options { .windowManager = true, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    X11DesktopSession session(desktop.displayName());
    TargetApp behind(desktop, { .accessibility = false });
    ASSERT_TRUE(behind.start()) << behind.errorText().toStdString();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto front = session.frontmostApplicationBlocking();
            return front && front->processIdentifier == behind.pid();
        },
        "the first application in front"));
    const std::optional<RunningApplication> remembered = session.frontmostApplicationBlocking();
    ASSERT_TRUE(remembered.has_value());
    TargetApp front(desktop, { .accessibility = false });
    ASSERT_TRUE(front.start()) << front.errorText().toStdString();
    ASSERT_TRUE(front.command({ { "command", "activate" } })) << front.errorText().toStdString();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto shown = session.frontmostApplicationBlocking();
            return shown && shown->processIdentifier == front.pid();
        },
        "the second application in front"));

    EXPECT_TRUE(testing::resultOf(session.activateApplication(*remembered)));
    std::optional<RunningApplication> after;
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            after = session.frontmostApplicationBlocking();
            return after && after->processIdentifier == behind.pid();
        },
        "the first application back in front"))
        << describeApplication(after);

    RunningApplication reused = *remembered;
    reused.launchDate = remembered->launchDate->addSecs(-60);
    EXPECT_FALSE(testing::resultOf(session.activateApplication(reused)));
    EXPECT_FALSE(testing::resultOf(session.activateApplication(RunningApplication { .processIdentifier = 999999 })));
}

} // namespace
} // namespace venkal
