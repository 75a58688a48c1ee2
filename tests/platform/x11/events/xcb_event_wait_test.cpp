#include "platform/linux/x11/events/xcb_basics.h"

#include "tests/support/desktop/test_desktop.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::TestDesktop;

// A window of the connection's own that tells it of its property changes.
class XcbEventWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        connection = xcb_connect(desktop.displayName().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(connection));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ASSERT_GE(wakeFd, 0);
        roundTrip();
    }
    void TearDown() override
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
        if (connection)
            xcb_disconnect(connection);
    }

    void changeProperty()
    {
        const char value[] = "x";
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            std::uint32_t(std::strlen(value)), value);
    }
    // The reply comes after the events the server made before it: once it is read, they sit
    // in the connection's queue, and the socket holds nothing more.
    void roundTrip() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    TestDesktop desktop { TestDesktop::Options { .windowManager = false, .accessibility = false } };
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    int wakeFd = -1;
};

// An event a reply's wait has queued already is at hand at once, though the socket is quiet;
// nothing queued and nothing sent is no event; the wake descriptor ends the wait with none.
TEST_F(XcbEventWaitTest, AnEventQueuedByAReplyIsSeenWithoutTheSocket)
{
    XcbEventWait events(connection, wakeFd);
    EXPECT_FALSE(events.wait(0)) << "nothing was sent";

    changeProperty();
    roundTrip();
    ASSERT_TRUE(events.wait(0)) << "the property change queued with the reply";
    const XcbReply<xcb_generic_event_t> event = events.next();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->response_type & 0x7f, XCB_PROPERTY_NOTIFY);
    EXPECT_EQ(reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->window, window);
    EXPECT_FALSE(events.next());
    EXPECT_FALSE(events.wait(0));

    const std::uint64_t one = 1;
    ASSERT_EQ(::write(wakeFd, &one, sizeof one), ssize_t(sizeof one));
    EXPECT_TRUE(events.wait()) << "woken";
    EXPECT_FALSE(events.next());
}

} // namespace
} // namespace venkal
