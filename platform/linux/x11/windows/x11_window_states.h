#pragma once

class QWindow;

namespace venkal::X11WindowStates {

// Asks the window manager to keep a top-level window on every virtual desktop: the sticky
// state in _NET_WM_STATE and "all desktops" in _NET_WM_DESKTOP. Call it while the window is
// not mapped (from its show event): the manager reads both properties when it takes the window
// on, and removes them when the window is withdrawn, so every show needs them again. Qt keeps
// states it finds in _NET_WM_STATE when it adds its own before mapping. Uses Qt's own X
// connection, so the requests reach the server before Qt's map. Nothing off X11. GUI thread.
void keepOnAllDesktopsBeforeMap(QWindow& window);

} // namespace venkal::X11WindowStates
