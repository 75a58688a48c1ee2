#pragma once

#include "platform/system/tasks/cancellation_token.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <mutex>

namespace venkal {

// One wake-up of a suspended GUI-thread coroutine: whichever comes first, the time running
// out or the cancellation, resumes it exactly once, always on the GUI thread in a later turn
// of the event loop.
class RecordingWakeup : public std::enable_shared_from_this<RecordingWakeup> {
public:
    // true: the full time passed; false: cancelled first.
    void resolve(bool elapsed);
    bool isResolved();

    struct Awaiter {
        std::shared_ptr<RecordingWakeup> wakeup;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle);
        bool await_resume() const;
    };
    Awaiter wait() { return Awaiter { shared_from_this() }; }

    CancellationToken::Registration registration;

private:
    std::mutex m_lock;
    bool m_resolved = false;
    bool m_elapsed = false;
    std::coroutine_handle<> m_continuation;
};

// The time the recording watchdogs run on: wall time, a monotonic uptime and cancellable
// sleeps. The system clock in the application; tests step a manual one.
class RecordingClock {
public:
    virtual ~RecordingClock() = default;
    virtual QDateTime now() const = 0;
    // Seconds on a monotonic clock; the system clock's are MonotonicClock's, the clock of every
    // mark the pipeline takes after a stop request.
    virtual double uptime() const = 0;
    // Suspends for the duration or until the token is cancelled; answers whether the full
    // time passed. Always resumes on the GUI thread.
    virtual QCoro::Task<bool> sleep(std::chrono::nanoseconds duration, CancellationToken cancellation) = 0;

    // The system's monotonic clock (platform/system/time/monotonic_clock.h) and Qt timers.
    static std::shared_ptr<RecordingClock> system();
};

} // namespace venkal
