#include "platform/linux/x11/windows/x_active_window_watcher.h"
#include "platform/linux/x11/windows/x11_workspace_notices.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QSignalSpy>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::TestDesktop;

// Top-level windows of a made-up process (its _NET_WM_PID), on a connection of their own.
class FakeClientWindows {
public:
    FakeClientWindows(const QByteArray& display, std::uint32_t processId)
        : m_connection(xcb_connect(display.constData(), nullptr))
        , m_processId(processId)
    {
    }
    ~FakeClientWindows() { xcb_disconnect(m_connection); }
    bool isConnected() const { return !xcb_connection_has_error(m_connection); }

    xcb_window_t map()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 120, 80, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &m_processId);
        xcb_map_window(m_connection, window);
        sync();
        return window;
    }
    // The window manager lists the window among its clients (it has framed it).
    bool isManaged(xcb_window_t window)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr);
        bool found = false;
        if (reply && reply->format == 32) {
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            found = std::find(windows, windows + count, window) != windows + count;
        }
        std::free(reply);
        return found;
    }
    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        sync();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    std::uint32_t m_processId;
};

class XActiveWindowWatcherDesktop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString(); }

    TestDesktop desktop { TestDesktop::Options { .windowManager = true, .accessibility = false } };
};

// A desktop switch (the window manager's _NET_CURRENT_DESKTOP) is told with the new number, and
// the workspace notices carry it as a space change.
TEST_F(XActiveWindowWatcherDesktop, ADesktopSwitchIsTold)
{
    XActiveWindowWatcher watcher(desktop.displayName());
    ASSERT_TRUE(watcher.isAvailable());
    X11WorkspaceNotices notices(desktop.displayName());
    ASSERT_TRUE(notices.isAvailable());
    QSignalSpy desktops(&watcher, &XActiveWindowWatcher::currentDesktopChanged);
    QSignalSpy spaces(&notices, &WorkspaceNotices::activeSpaceDidChange);

    ASSERT_EQ(desktop.xdotool({ QStringLiteral("set_desktop"), QStringLiteral("1") }).exitCode, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return !desktops.isEmpty() && !spaces.isEmpty(); }, "the switch to desktop 1"));
    EXPECT_EQ(desktops.first().first().toLongLong(), 1);

    ASSERT_EQ(desktop.xdotool({ QStringLiteral("set_desktop"), QStringLiteral("0") }).exitCode, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return desktops.size() >= 2 && spaces.size() >= 2; }, "the switch back"));
    EXPECT_EQ(desktops.last().first().toLongLong(), 0);
}

// A process is unavailable once its last managed window is gone, or once every one of its
// windows is hidden; closing or hiding one of two is nothing.
TEST_F(XActiveWindowWatcherDesktop, AProcessWhoseLastWindowIsGoneOrHiddenIsUnavailable)
{
    XActiveWindowWatcher watcher(desktop.displayName());
    ASSERT_TRUE(watcher.isAvailable());
    QSignalSpy unavailable(&watcher, &XActiveWindowWatcher::applicationBecameUnavailable);
    QSignalSpy desktops(&watcher, &XActiveWindowWatcher::currentDesktopChanged);
    // Each switch is awaited as the desktop told, not counted: two switches the watcher reads in
    // one go are told once, with the desktop they end on.
    const auto switchTo = [&](qint64 number) {
        EXPECT_EQ(desktop.xdotool({ QStringLiteral("set_desktop"), QString::number(number) }).exitCode, 0);
        return testing::waitUntil(
            [&] { return !desktops.isEmpty() && desktops.last().first().toLongLong() == number; }, "the marker switch");
    };
    const auto marker = [&] {
        // A desktop switch and back after the step: once both are told, anything the step caused
        // was too. The windows' own desktop is current again (a window out of sight is not
        // minimized).
        return switchTo(1) && switchTo(0);
    };

    constexpr std::uint32_t closing = 424201;
    constexpr std::uint32_t hiding = 424202;
    FakeClientWindows closer(desktop.displayName(), closing);
    FakeClientWindows hider(desktop.displayName(), hiding);
    ASSERT_TRUE(closer.isConnected() && hider.isConnected());
    const xcb_window_t first = closer.map();
    const xcb_window_t second = closer.map();
    const xcb_window_t hidden = hider.map();
    const xcb_window_t shown = hider.map();
    for (const xcb_window_t window : { first, second, hidden, shown })
        ASSERT_TRUE(testing::waitUntil([&] { return closer.isManaged(window); }, "the window to be managed"));
    ASSERT_TRUE(marker());

    closer.destroy(first);
    ASSERT_EQ(desktop.xdotool({ QStringLiteral("windowminimize"), QString::number(hidden) }).exitCode, 0);
    ASSERT_TRUE(marker());
    EXPECT_TRUE(unavailable.isEmpty()) << "each process still has a window in sight";

    closer.destroy(second);
    ASSERT_TRUE(testing::waitUntil([&] { return unavailable.size() >= 1; }, "the closed process"));
    EXPECT_EQ(unavailable.at(0).at(0).toLongLong(), qint64(closing));

    ASSERT_EQ(desktop.xdotool({ QStringLiteral("windowminimize"), QString::number(shown) }).exitCode, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return unavailable.size() >= 2; }, "the hidden process"));
    EXPECT_EQ(unavailable.at(1).at(0).toLongLong(), qint64(hiding));
    ASSERT_TRUE(marker());
    EXPECT_EQ(unavailable.size(), 2);
}

TEST(XActiveWindowWatcher, TheSharedWatcherIsOnePerDisplay)
{
    const auto first = XActiveWindowWatcher::shared(QByteArrayLiteral(":9998"));
    const auto second = XActiveWindowWatcher::shared(QByteArrayLiteral(":9998"));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_FALSE(first->isAvailable()) << "no server on that display";
    EXPECT_NE(XActiveWindowWatcher::shared(QByteArrayLiteral(":9997")).get(), first.get());
}

} // namespace
} // namespace venkal
