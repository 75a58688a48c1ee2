#pragma once

#include "platform/session/compositor_presence.h"

#include <QByteArray>

#include <memory>

namespace venkal {

// The compositing manager of an X display: whoever owns the selection _NET_WM_CM_S<screen>
// (the manager's announcement, EWMH). A thread of its own with its own connection asks for
// the owner and then follows XFixes owner changes of that selection, so the GUI thread never
// waits on X; every change reaches the GUI thread as compositingChanged. Until the first
// answer arrives, and on a display that cannot be reached, there is no compositor.
class X11CompositorPresence final : public CompositorPresence {
    Q_OBJECT
public:
    // `displayName` empty: $DISPLAY.
    explicit X11CompositorPresence(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11CompositorPresence() override;

    bool isCompositing() const override { return m_compositing; }
    // Whether the watch has answered at least once (or given up).
    bool hasAnswered() const { return m_answered; }

private:
    void apply(bool compositing);

    struct Watch;
    std::shared_ptr<Watch> m_watch;
    bool m_compositing = false;
    bool m_answered = false;
};

}  // namespace venkal
