#pragma once

#include <QtGlobal>

#include <compare>
#include <functional>

namespace venkal {

// An instant of the continuous clock: CLOCK_BOOTTIME, which keeps counting while the computer
// sleeps, so that a time carried forward from a server reply stays right across a suspend.
struct VoiceCommandContinuousInstant {
    qint64 nanoseconds = 0;

    auto operator<=>(const VoiceCommandContinuousInstant&) const = default;
};

// Seconds from `from` to `to` (negative when `to` is earlier), as whole seconds plus the fraction.
double continuousSecondsBetween(VoiceCommandContinuousInstant from, VoiceCommandContinuousInstant to);

// The clock's current instant; a test may replace the source (an empty function restores the
// system clock).
VoiceCommandContinuousInstant voiceCommandContinuousNow();
void setVoiceCommandContinuousClockForTesting(std::function<VoiceCommandContinuousInstant()> source);

} // namespace venkal
