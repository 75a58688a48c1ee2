#include "platform/linux/x11/keyboard/x_keyboard_grab_probe.h"

#include <cstdlib>

namespace venkal {

xcb_grab_keyboard_cookie_t XKeyboardGrabProbe::ask()
{
    if (m_window == XCB_NONE) {
        // Never mapped: the only answers are the refusals, and no grab is ever taken on it.
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, 0, m_window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
            nullptr);
    }
    return xcb_grab_keyboard(m_connection, 0, m_window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
}

bool XKeyboardGrabProbe::grabbedElsewhere(xcb_grab_keyboard_cookie_t asked)
{
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(m_connection, asked, nullptr);
    if (!reply)
        return false;
    const std::uint8_t status = reply->status;
    std::free(reply);
    // A server that granted it anyway: let go at once, before any key of ours could reach it.
    if (status == XCB_GRAB_STATUS_SUCCESS)
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
}

} // namespace venkal
