#pragma once

#include "platform/session/compositor_presence.h"

namespace venkal {

// A compositing manager the test starts and stops.
class ScriptedCompositorPresence final : public CompositorPresence {
public:
    explicit ScriptedCompositorPresence(bool compositing = false, QObject* parent = nullptr)
        : CompositorPresence(parent)
        , m_compositing(compositing)
    {
    }

    bool isCompositing() const override { return m_compositing; }
    void setCompositing(bool compositing)
    {
        if (m_compositing == compositing)
            return;
        m_compositing = compositing;
        emit compositingChanged(compositing);
    }

private:
    bool m_compositing;
};

}  // namespace venkal
