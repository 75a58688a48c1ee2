#include "diagnostics/watchdog/app_responsiveness_state.h"

#include <algorithm>
#include <utility>

namespace venkal {

AppResponsivenessState::Tick AppResponsivenessState::tick(double now)
{
    if (suspended)
        return {};
    if (lastTick && now - *lastTick > maximumTickGap) {
        if (pendingSince)
            pendingSince = now;
        observedStall = false;
        lastTick = now;
        return {};
    }
    if (!pendingSince) {
        pendingSince = now;
        lastTick = now;
        return { true, std::nullopt };
    }
    if (!observedStall && now - *pendingSince >= threshold) {
        observedStall = true;
        lastTick = now;
        return { false, now - *pendingSince };
    }
    lastTick = now;
    return {};
}

std::optional<double> AppResponsivenessState::answer(double answeredAt)
{
    const std::optional<double> since = std::exchange(pendingSince, std::nullopt);
    const bool observed = std::exchange(observedStall, false);
    if (suspended || !since)
        return std::nullopt;
    const double waited = std::max(0.0, answeredAt - *since);
    if (!observed && waited < threshold)
        return std::nullopt;
    return waited;
}

} // namespace venkal
