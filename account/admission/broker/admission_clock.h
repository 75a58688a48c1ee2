#pragma once

#include "platform/system/tasks/cancellation_token.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace venkal {

// The clocks of runtime admission: the wall clock of every validity test, a monotonic uptime
// for durations, and a continuous clock (one that keeps counting through suspend) for
// deadlines and sleeps. Tests install a manual one.
class AdmissionClock {
public:
    virtual ~AdmissionClock() = default;

    virtual QDateTime now() const = 0;
    // Seconds of CLOCK_MONOTONIC.
    virtual double uptime() const = 0;
    // Seconds of CLOCK_BOOTTIME.
    virtual double continuousNow() const = 0;
    // How often a sleep looks at the clock again: a timer only wakes the check, so a sleep
    // that spans a suspend still ends on the continuous clock.
    virtual std::chrono::milliseconds wakeInterval() const { return std::chrono::milliseconds(1000); }

    static std::shared_ptr<AdmissionClock> system();
};

// Sleeps for `seconds` of the continuous clock (a negative count as 0). True when the time
// passed, false when `cancellation` ended the sleep first. GUI thread.
QCoro::Task<bool> admissionSleep(std::shared_ptr<AdmissionClock> clock, double seconds, CancellationToken cancellation);
// The same up to an instant of the continuous clock.
QCoro::Task<bool> admissionSleepUntil(std::shared_ptr<AdmissionClock> clock, double deadline, CancellationToken cancellation);
// Lets other work on the GUI thread run once before the caller goes on.
QCoro::Task<void> admissionYield();

} // namespace venkal
