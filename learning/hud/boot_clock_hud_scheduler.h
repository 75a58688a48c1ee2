#pragma once

#include "insertion/hud/hud_scheduler.h"

namespace venkal {

// HUD delays measured on CLOCK_BOOTTIME, which keeps counting while the machine sleeps: a
// notice shown just before a suspend is gone when the user comes back, rather than showing
// for the rest of its wait. Each task is a timerfd read by the event loop. GUI thread.
class BootClockHUDScheduler final : public HUDScheduler {
public:
    std::chrono::nanoseconds now() const override;
    QDateTime wallNow() const override;
    std::shared_ptr<HUDDelayedTask> schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;

    static BootClockHUDScheduler& shared();
};

} // namespace venkal
