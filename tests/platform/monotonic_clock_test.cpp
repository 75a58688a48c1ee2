#include "platform/system/time/monotonic_clock.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Seconds and nanoseconds are readings of one clock, which moves forward.
TEST(MonotonicClockTest, SecondsAndNanosecondsReadOneClockThatMovesForward)
{
    const quint64 before = MonotonicClock::uptimeNanoseconds();
    const double seconds = MonotonicClock::uptimeSeconds();
    const quint64 after = MonotonicClock::uptimeNanoseconds();
    EXPECT_GT(seconds, 0);
    EXPECT_LE(before, after);
    // A double holds the seconds since boot to well under a microsecond.
    EXPECT_GE(seconds, double(before) / 1e9 - 1e-6);
    EXPECT_LE(seconds, double(after) / 1e9 + 1e-6);
}

} // namespace
} // namespace venkal
