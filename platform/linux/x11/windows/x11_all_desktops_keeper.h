#pragma once

class QWindow;

namespace venkal {

// Keeps shown top-level windows on every virtual desktop once the window manager has them.
//
// The states a window carries before it maps are only a request: a window shown again within
// moments of its hide can overtake the manager's withdrawal of it, and the manager then erases
// "all desktops" after the window set it and takes it on with the current desktop only. A
// managed window is moved by asking the manager (client messages to the root window), so while
// a kept window is shown, each change of its management properties (WM_STATE,
// _NET_FRAME_EXTENTS, _NET_WM_DESKTOP) that leaves it off "all desktops" sends that request
// again, with the sticky state beside it. The request is idempotent and stops once the desktop
// reads "all desktops"; a few requests per show at most. Nothing off X11. GUI thread.
class X11AllDesktopsKeeper {
public:
    // From the window's show event, before Qt maps it: sets the states before the map (as
    // X11WindowStates::keepOnAllDesktopsBeforeMap) and watches the window until `release`.
    static void keep(QWindow& window);
    // From the hide event: the window is withdrawn, nothing to keep until the next show.
    static void release(QWindow& window);
};

} // namespace venkal
