#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace venkal {

// Whether another client holds the keyboard grabbed (a popup menu's grab, a screenshot tool's
// grab of the root window, a shortcut's passive grab while its key is down).
//
// Every key sent while such a grab lasts goes to the grabber, though the focused window keeps
// the focus; and a grab already held when a client starts watching the focus gives it no notice.
// The server answers no question about grabs, but a grab asked for tells: it is refused as
// AlreadyGrabbed (or Frozen) while another client holds one, and otherwise, asked on a window
// that is not mapped, as NotViewable, which grabs nothing, so the focused window hears of no
// focus change at all. Sent with the other requests of a look, it costs no round trip of its own.
class XKeyboardGrabProbe {
public:
    // The connection is the caller's; the probe's window lives as long as it does.
    XKeyboardGrabProbe(xcb_connection_t* connection, xcb_window_t root) : m_connection(connection), m_root(root) { }
    XKeyboardGrabProbe(const XKeyboardGrabProbe&) = delete;
    XKeyboardGrabProbe& operator=(const XKeyboardGrabProbe&) = delete;

    // Sends the question; its answer comes with `grabbedElsewhere`.
    xcb_grab_keyboard_cookie_t ask();
    // True when another client holds the keyboard; false when nobody does, or when the server
    // gave no answer (the look that sent it then fails on its own answers).
    bool grabbedElsewhere(xcb_grab_keyboard_cookie_t asked);

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_window_t m_window = XCB_NONE;
};

} // namespace venkal
