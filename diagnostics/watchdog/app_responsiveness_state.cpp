#include "diagnostics/watchdog/app_responsiveness_state.h"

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

} // namespace venkal
