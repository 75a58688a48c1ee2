#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace venkal {

// One delayed piece of HUD work; cancelling it before it runs keeps it from running.
class HUDDelayedTask {
public:
    virtual ~HUDDelayedTask();
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

// The clock and the delayed work of the HUD controllers: a monotonic clock for deadlines, the
// wall clock for progress curves, and main-thread tasks after a delay. The application uses
// system(); tests and the render tool step a ManualHUDScheduler. GUI thread.
class HUDScheduler {
public:
    virtual ~HUDScheduler();

    // Monotonic time since an arbitrary start.
    virtual std::chrono::nanoseconds now() const = 0;
    virtual QDateTime wallNow() const = 0;
    // Runs `work` on the GUI thread after `delay` (at once when not positive, but always in a
    // later turn, never inside this call) unless the task is cancelled first.
    virtual std::shared_ptr<HUDDelayedTask> schedule(std::chrono::nanoseconds delay, std::function<void()> work) = 0;

    // Timers of the event loop over the steady clock; made on first use.
    static HUDScheduler& system();

    // Seconds as whole nanoseconds; negative, infinite and not-a-number durations give 0, and
    // durations beyond a year are held at a year, so no conversion overflows.
    static std::chrono::nanoseconds clampedDuration(double seconds);
};

} // namespace venkal
