#include "dictation/recording/recording_clock.h"

#include "platform/system/time/monotonic_clock.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The system clock's uptime is MonotonicClock's, the clock of every mark the pipeline takes after
// the stop request it is subtracted from; not a stopwatch started with the program.
TEST(RecordingClockTest, TheSystemUptimeCountsFromTheSystemsStartOnTheMonotonicClock)
{
    const double before = MonotonicClock::uptimeSeconds();
    const double uptime = RecordingClock::system()->uptime();
    const double after = MonotonicClock::uptimeSeconds();
    EXPECT_GE(uptime, before);
    EXPECT_LE(uptime, after);
}

} // namespace
} // namespace venkal
