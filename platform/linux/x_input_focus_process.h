#pragma once

#include "platform/linux/x11/events/xcb_basics.h"

#include <QByteArray>

#include <mutex>
#include <optional>

namespace venkal {

// The process of the X client that holds the keyboard input focus: the focus window, or the
// nearest ancestor carrying _NET_WM_PID, else the window manager's _NET_ACTIVE_WINDOW. One
// xcb connection of its own, opened on first use; safe from any thread (calls are serialised).
class XInputFocusProcess {
public:
    // `display` empty: the DISPLAY of the environment.
    explicit XInputFocusProcess(QByteArray display = {});
    ~XInputFocusProcess();
    XInputFocusProcess(const XInputFocusProcess&) = delete;
    XInputFocusProcess& operator=(const XInputFocusProcess&) = delete;

    std::optional<qint64> processId();

private:
    bool connectLocked();
    std::optional<qint64> windowProcessLocked(uint32_t window);

    XcbLazyDisplay m_x;
    std::mutex m_mutex;
    uint32_t m_pidAtom = 0;
    uint32_t m_activeAtom = 0;
};

} // namespace venkal
