#include "platform/linux/x11/windows/x11_compositor_presence.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QSignalSpy>

#include <xcb/xcb.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::TestDesktop;

// A compositing manager as far as the desktop can tell: a client that owns _NET_WM_CM_S0 with a
// window of its own, and lets go when it closes.
class AnnouncedCompositor {
public:
    explicit AnnouncedCompositor(const QByteArray& display)
        : m_connection(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return;
        xcb_set_selection_owner(m_connection, window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_announced = true;
    }
    ~AnnouncedCompositor() { xcb_disconnect(m_connection); }
    bool announced() const { return m_announced; }

private:
    xcb_connection_t* m_connection;
    bool m_announced = false;
};

TEST(X11CompositorPresence, FollowsTheCompositingManagerAsItComesAndGoes)
{
    TestDesktop desktop(TestDesktop::Options { .windowManager = false, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();

    X11CompositorPresence presence(desktop.displayName());
    ASSERT_TRUE(testing::waitUntil([&] { return presence.hasAnswered(); }, "the compositor watch's first answer"));
    EXPECT_FALSE(presence.isCompositing()) << "Xvfb runs no compositor";

    QSignalSpy changes(&presence, &CompositorPresence::compositingChanged);
    auto compositor = std::make_unique<AnnouncedCompositor>(desktop.displayName());
    ASSERT_TRUE(compositor->announced());
    ASSERT_TRUE(testing::waitUntil([&] { return presence.isCompositing(); }, "the compositor to be seen"));
    compositor.reset();
    ASSERT_TRUE(testing::waitUntil([&] { return !presence.isCompositing(); }, "the compositor's end to be seen"));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).at(0).toBool(), true);
    EXPECT_EQ(changes.at(1).at(0).toBool(), false);

    // A compositor that was there first is seen at once.
    AnnouncedCompositor running(desktop.displayName());
    ASSERT_TRUE(running.announced());
    X11CompositorPresence late(desktop.displayName());
    ASSERT_TRUE(testing::waitUntil([&] { return late.hasAnswered(); }, "the second watch's first answer"));
    EXPECT_TRUE(late.isCompositing());
}

TEST(X11CompositorPresence, ADisplayThatCannotBeOpenedHasNoCompositor)
{
    X11CompositorPresence presence(QByteArrayLiteral(":9999"));
    ASSERT_TRUE(testing::waitUntil([&] { return presence.hasAnswered(); }, "the watch to give up"));
    EXPECT_FALSE(presence.isCompositing());
}

}  // namespace
}  // namespace venkal
