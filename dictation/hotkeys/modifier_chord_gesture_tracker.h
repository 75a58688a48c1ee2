#pragma once

#include <QSet>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace venkal {

// Recognizes a chord of modifiers alone (Control+Option, say): it fires when every modifier
// is released, provided the registered combination was held, nothing else joined it, no
// other key was typed during the session and the combination was reached at most 1.2 s
// before the release. Times are monotonic.
class ModifierChordGestureTracker {
public:
    static constexpr std::chrono::milliseconds maximumHold { 1200 };

    // The masks that may fire.
    QSet<quint32> registeredModifiers;
    // Non-modifier keys held down now, by desktop key code.
    QSet<quint32> pressedNonModifierKeyCodes;

    // A modifier change; answers the mask of a finished chord.
    std::optional<quint32> handleFlagsChanged(quint32 currentModifiers, std::chrono::nanoseconds now);
    // A key that is not a modifier went down with `modifiers` held.
    void handleNonModifierKeyDown(quint32 keyCode, quint32 modifiers);
    void handleNonModifierKeyUp(quint32 keyCode);

    void resetSession();
    bool isSessionActive() const { return m_sessionActive; }

private:
    bool m_sessionActive = false;
    bool m_invalidated = false;
    std::optional<quint32> m_candidate;
    std::chrono::nanoseconds m_candidateArmedAt { 0 };
};

} // namespace venkal
