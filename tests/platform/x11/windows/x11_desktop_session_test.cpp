#include "platform/linux/x11/windows/x11_desktop_session.h"

#include "platform/linux/process_launch_date.h"
#include "platform/linux/x11/windows/x_frontmost_application_lookup.h"

#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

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
    // The window can hold the input focus a moment before openbox names it the active window;
    // a lookup between the two rightly answers from the focus. The source is waited for, so a
    // lookup that never reads the active window still fails here.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            window = lookup.frontmostWindow();
            return window && window->id == app.windowId() && window->source == GetParam().expectedSource;
        },
        "the target application's window in front, named by the expected source"));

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

// The focus checks of one write ask for the application in front several times within a few
// hundred milliseconds: asked again while the same window of the same process is in front, the
// lookup waits for the server once; another application brought to the front is found as at
// the first lookup.
TEST(X11DesktopSessionTest, TheApplicationStillInFrontIsConfirmedInOneRoundTrip)
{
    TestDesktop desktop(TestDesktop::Options { .windowManager = true, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    TargetApp first(desktop, { .accessibility = false });
    ASSERT_TRUE(first.start()) << first.errorText().toStdString();
    ASSERT_TRUE(first.command({ { "command", "activate" } })) << first.errorText().toStdString();
    XFrontmostApplicationLookup lookup(desktop.displayName());
    std::optional<RunningApplication> front;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            front = lookup.frontmostApplication();
            return front && front->processIdentifier == first.pid();
        },
        "the first application in front"));

    const std::uint64_t before = lookup.roundTrips();
    EXPECT_EQ(lookup.frontmostApplication(), front);
    EXPECT_EQ(lookup.roundTrips() - before, 1U);

    TargetApp second(desktop, { .accessibility = false });
    ASSERT_TRUE(second.start()) << second.errorText().toStdString();
    ASSERT_TRUE(second.command({ { "command", "activate" } })) << second.errorText().toStdString();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            front = lookup.frontmostApplication();
            return front && front->processIdentifier == second.pid();
        },
        "the second application in front"))
        << describeApplication(front);
    EXPECT_EQ(front->launchDate, processLaunchDate(second.pid()));
    EXPECT_EQ(front->bundleIdentifier, std::optional<QString>(QStringLiteral("venkal-test-target-app")));
}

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

// Openbox still names the last active window once it is gone, and the server hands the
// window's id range to the next client that connects: the window's id must not name that
// client as the application in front.
TEST(X11DesktopSessionTest, AnActiveWindowThatIsGoneNamesNobody)
{
    TestDesktop desktop(TestDesktop::Options { .windowManager = true, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    XFrontmostApplicationLookup lookup(desktop.displayName());

    xcb_connection_t* gone = xcb_connect(desktop.displayName().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(gone), 0);
    const std::uint32_t base = xcb_get_setup(gone)->resource_id_base;
    const xcb_window_t window = xcb_generate_id(gone);
    xcb_create_window(gone, XCB_COPY_FROM_PARENT, window, xcb_setup_roots_iterator(xcb_get_setup(gone)).data->root, 0,
        0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(gone, window);
    xcb_flush(gone);
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto front = lookup.frontmostWindow();
            return front && front->id == window
                && front->source == XFrontmostApplicationLookup::Window::Source::activeWindow;
        },
        "the window active"));
    xcb_disconnect(gone);

    xcb_connection_t* next = xcb_connect(desktop.displayName().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(next), 0);
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            xcb_get_window_attributes_reply_t* attributes
                = xcb_get_window_attributes_reply(next, xcb_get_window_attributes(next, window), nullptr);
            std::free(attributes);
            return attributes == nullptr;
        },
        "the window destroyed"));
    // The case only shows the fault when the id range went to the new client.
    ASSERT_EQ(xcb_get_setup(next)->resource_id_base, base);
    const auto front = lookup.frontmostApplication();
    EXPECT_EQ(front, std::nullopt) << describeApplication(front);
    xcb_disconnect(next);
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
