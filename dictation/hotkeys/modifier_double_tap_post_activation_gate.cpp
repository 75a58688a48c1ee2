#include "dictation/hotkeys/modifier_double_tap_post_activation_gate.h"

namespace venkal {

void ModifierDoubleTapPostActivationGate::arm(quint32 protectedModifier, std::chrono::nanoseconds expiry)
{
    m_protectedModifier = protectedModifier;
    m_expiry = expiry;
    m_suppressedPress = false;
}

void ModifierDoubleTapPostActivationGate::reset()
{
    m_protectedModifier.reset();
    m_expiry.reset();
    m_suppressedPress = false;
}

bool ModifierDoubleTapPostActivationGate::shouldSuppress(quint32 currentModifiers, std::chrono::nanoseconds now)
{
    if (!m_protectedModifier || !m_expiry)
        return false;
    if (now < *m_expiry) {
        if (currentModifiers == *m_protectedModifier) {
            m_suppressedPress = true;
            return true;
        }
        // The release of a swallowed press is swallowed with it.
        if (currentModifiers == 0)
            return m_suppressedPress;
        return false;
    }
    reset();
    return false;
}

} // namespace venkal
