#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>

class QWindow;

namespace venkal::X11WindowStates {

// A request to the window manager about `window` (a client message to the root window, as EWMH
// has it), on `connection`, flushed. Any thread that owns `connection`.
void askTheWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
    const std::array<std::uint32_t, 4>& data);

// Asks the window manager to keep a top-level window on every virtual desktop: the sticky
// state in _NET_WM_STATE and "all desktops" in _NET_WM_DESKTOP. Call it while the window is
// not mapped (from its show event): the manager reads both properties when it takes the window
// on, and removes them when the window is withdrawn, so every show needs them again. Qt keeps
// states it finds in _NET_WM_STATE when it adds its own before mapping. Uses Qt's own X
// connection, so the requests reach the server before Qt's map. Nothing off X11. GUI thread.
void keepOnAllDesktopsBeforeMap(QWindow& window);

// Asks the window manager to move a mapped or iconified top-level window to the virtual desktop
// the person is on now (_NET_CURRENT_DESKTOP), as a pager does: a window asked for (a second
// start) comes to the person rather than the person being sent to the desktop it was left on.
// Nothing when the manager keeps no desktops, the window is on all of them or on this one
// already. One round trip for the current desktop. Nothing off X11. GUI thread.
void moveToCurrentDesktop(QWindow& window);

// Asks the window manager to make a top-level window the active one as the person's own request
// (_NET_ACTIVE_WINDOW from a pager, source 2): an application's own request, sent with the time
// of the last input it received, is refused as stealing the focus when the asking came by
// another road (a second start hands it over a local socket, with no input of ours). Nothing off
// X11. GUI thread.
void activateAsAskedFor(QWindow& window);

} // namespace venkal::X11WindowStates
