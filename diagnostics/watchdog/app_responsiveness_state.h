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
};

} // namespace venkal
