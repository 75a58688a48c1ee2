#pragma once

#include <optional>

namespace venkal {

// The measurement of one watchdog; every time is the monotonic clock in seconds.
struct AppResponsivenessState {
    struct Tick {
        bool sendPing = false;
        std::optional<double> stallSeconds;
        bool operator==(const Tick&) const = default;
    };

    AppResponsivenessState(double threshold, double interval)
        : threshold(threshold)
        , maximumTickGap(2.5 * interval)
    {
    }

    double threshold;
    // A longer pause between two ticks means the watchdog itself did not run: that time
    // never counts toward a stall.
    double maximumTickGap;
    std::optional<double> pendingSince;
    std::optional<double> lastTick;
    bool observedStall = false;
    bool suspended = false;

    Tick tick(double now);
    // The probe in flight answered at `answeredAt`: the stall it ends, in seconds, or none. The
    // answer itself times the wait, so a stall that ends between two ticks past the threshold
    // is told as surely as one a tick saw; a wait cut by sleep or by a late tick counts only
    // from where it was restarted. The next tick sends a new probe.
    std::optional<double> answer(double answeredAt);
};

} // namespace venkal
