#pragma once

#include "platform/linux/x11/events/xcb_basics.h"

#include <QByteArray>

#include <cstdint>
#include <mutex>
#include <optional>

namespace venkal {

// A popup a process has open: a window it mapped above the others past the window manager
// (override-redirect) that is not a passive one (a tooltip, a notification, a drag icon). Menus,
// context menus and combo-box lists are such windows, and their toolkit grabs the keyboard while
// they are up, so what the process's focused field would receive goes to the popup instead.
struct XOpenPopupWindow {
    uint32_t window = 0;
    bool operator==(const XOpenPopupWindow&) const = default;
};

// Finds the topmost open popup of a process among the root window's children. Toolkits mark a
// menu's window type (_NET_WM_WINDOW_TYPE_POPUP_MENU, _DROPDOWN_MENU, _COMBO), but not always:
// a context menu may say _NORMAL or nothing, so only the passive types rule a window out. The
// process is the window's _NET_WM_PID. Asking never grabs anything: a grab would send focus
// events to the user's application. One xcb connection of its own, opened on first use; safe
// from any thread (calls are serialised).
class XOpenPopupWindows {
public:
    // `display` empty: the DISPLAY of the environment.
    explicit XOpenPopupWindows(QByteArray display = {});
    ~XOpenPopupWindows();
    XOpenPopupWindows(const XOpenPopupWindows&) = delete;
    XOpenPopupWindows& operator=(const XOpenPopupWindows&) = delete;

    // None when the process has no popup open, or the server cannot be reached.
    std::optional<XOpenPopupWindow> openPopupOf(qint64 processId);

private:
    bool connectLocked();

    XcbLazyDisplay m_x;
    std::mutex m_mutex;
    uint32_t m_pidAtom = 0;
    uint32_t m_typeAtom = 0;
    uint32_t m_tooltipAtom = 0;
    uint32_t m_notificationAtom = 0;
    uint32_t m_dndAtom = 0;
};

} // namespace venkal
