#include "dictation/hotkeys/modifier_chord_gesture_tracker.h"

namespace venkal {

std::optional<quint32> ModifierChordGestureTracker::handleFlagsChanged(
    quint32 currentModifiers, std::chrono::nanoseconds now)
{
    const auto heldTooLong = [&] { return now - m_candidateArmedAt > maximumHold; };
    if (currentModifiers != 0) {
        if (!m_sessionActive) {
            m_sessionActive = true;
            m_candidate.reset();
            m_invalidated = !pressedNonModifierKeyCodes.isEmpty();
        }
        if (!m_candidate) {
            if (registeredModifiers.contains(currentModifiers)) {
                m_candidate = currentModifiers;
                m_candidateArmedAt = now;
            } else {
                bool partOfSome = false;
                for (const quint32 mask : std::as_const(registeredModifiers))
                    partOfSome = partOfSome || (currentModifiers & ~mask) == 0;
                if (!partOfSome)
                    m_invalidated = true;
            }
        } else {
            // Letting go of part of the chord is allowed; holding it too long or adding a
            // modifier is not.
            if (heldTooLong() || (currentModifiers & ~*m_candidate) != 0)
                m_invalidated = true;
        }
        return std::nullopt;
    }

    std::optional<quint32> result;
    if (m_sessionActive && m_candidate && !m_invalidated && pressedNonModifierKeyCodes.isEmpty() && !heldTooLong())
        result = m_candidate;
    resetSession();
    return result;
}

void ModifierChordGestureTracker::handleNonModifierKeyDown(quint32 keyCode, quint32 modifiers)
{
    pressedNonModifierKeyCodes.insert(keyCode);
    if (modifiers != 0 || m_sessionActive) {
        m_sessionActive = true;
        m_invalidated = true;
    }
}

void ModifierChordGestureTracker::handleNonModifierKeyUp(quint32 keyCode)
{
    pressedNonModifierKeyCodes.remove(keyCode);
}

void ModifierChordGestureTracker::resetSession()
{
    m_sessionActive = false;
    m_invalidated = false;
    m_candidate.reset();
    m_candidateArmedAt = std::chrono::nanoseconds { 0 };
}

} // namespace venkal
