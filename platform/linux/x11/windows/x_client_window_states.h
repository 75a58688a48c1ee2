#pragma once

#include "platform/linux/x11/events/xcb_basics.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

namespace venkal {

// What the window manager says of one top-level window in _NET_WM_STATE.
struct XClientWindowStateFlags {
    // _NET_WM_STATE_HIDDEN: minimized (iconified) or otherwise out of sight.
    bool hidden = false;
    // _NET_WM_STATE_MODAL: a dialog that blocks its parent.
    bool modal = false;

    bool operator==(const XClientWindowStateFlags&) const = default;
};

// The window manager's states of a process's top-level window, found by its process and title
// among the managed windows (_NET_CLIENT_LIST). Toolkits do not all put "minimized" and "modal"
// on the accessibility bus; the window manager always knows them. One xcb connection of its
// own, opened on first use; safe from any thread (calls are serialised).
class XClientWindowStates {
public:
    // `display` empty: the DISPLAY of the environment.
    explicit XClientWindowStates(QByteArray display = {});
    ~XClientWindowStates();
    XClientWindowStates(const XClientWindowStates&) = delete;
    XClientWindowStates& operator=(const XClientWindowStates&) = delete;

    // The states of the one managed window of `processId` titled `title` (an empty title: of
    // any title); none when no window or more than one matches (a guess could name the wrong
    // window's state), when the window manager keeps no client list, or when the server cannot
    // be reached.
    std::optional<XClientWindowStateFlags> statesOf(qint64 processId, const QString& title);

private:
    bool connectLocked();

    XcbLazyDisplay m_x;
    std::mutex m_mutex;
    uint32_t m_clientListAtom = 0;
    uint32_t m_pidAtom = 0;
    uint32_t m_nameAtom = 0;
    uint32_t m_utf8Atom = 0;
    uint32_t m_stateAtom = 0;
    uint32_t m_hiddenAtom = 0;
    uint32_t m_modalAtom = 0;
};

} // namespace venkal
