#pragma once

class QWindow;

namespace venkal {

// Lets clicks through the window manager's frame of a top-level window that ignores the mouse.
//
// Qt makes a window click-through by emptying its input shape, but a reparenting window
// manager puts the window into a frame window of its own, and a manager that does not copy the
// input shape to the frame (openbox does not) leaves the frame catching every click over the
// window: the click never reaches the window below. So while a window passes clicks, the frame
// it sits in gets an empty input shape too: when the window is framed (reparented), when
// passing is switched on, and again whenever the manager reshapes the frame (on a resize).
// Switching passing off gives the frame, and the window itself, their default input shapes back
// (the whole window, whatever size it takes later). Meant for frameless
// panels: a frame's decorations would stop taking clicks as well. Nothing off X11. GUI thread.
class X11ClickThroughFrame {
public:
    static void setPassesClicks(QWindow& window, bool passes);
};

} // namespace venkal
