#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace venkal {

// Swallows the press that often follows a double tap: for a short while after the gesture
// fired, a lone press of the same modifier (and the release after it) does not start a new
// sequence. Other modifier changes pass; the first change at or after the expiry ends the
// gate. Times are monotonic.
class ModifierDoubleTapPostActivationGate {
public:
    static constexpr std::chrono::milliseconds window { 350 };

    void arm(quint32 protectedModifier, std::chrono::nanoseconds expiry);
    void reset();
    bool shouldSuppress(quint32 currentModifiers, std::chrono::nanoseconds now);

    bool isArmed() const { return m_protectedModifier.has_value(); }

private:
    std::optional<quint32> m_protectedModifier;
    std::optional<std::chrono::nanoseconds> m_expiry;
    bool m_suppressedPress = false;
};

} // namespace venkal
