#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"

#include <ctime>
#include <mutex>

namespace venkal {

namespace {

std::mutex& clockSourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<VoiceCommandContinuousInstant()>& clockSource()
{
    static std::function<VoiceCommandContinuousInstant()> source;
    return source;
}

} // namespace

double continuousSecondsBetween(VoiceCommandContinuousInstant from, VoiceCommandContinuousInstant to)
{
    const qint64 difference = to.nanoseconds - from.nanoseconds;
    const qint64 whole = difference / 1000000000;
    const qint64 fraction = difference % 1000000000;
    return double(whole) + double(fraction) / 1e9;
}

VoiceCommandContinuousInstant voiceCommandContinuousNow()
{
    {
        const std::lock_guard lock(clockSourceMutex());
        if (clockSource())
            return clockSource()();
    }
    timespec time {};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return { qint64(time.tv_sec) * 1000000000 + qint64(time.tv_nsec) };
}

void setVoiceCommandContinuousClockForTesting(std::function<VoiceCommandContinuousInstant()> source)
{
    const std::lock_guard lock(clockSourceMutex());
    clockSource() = std::move(source);
}

} // namespace venkal
