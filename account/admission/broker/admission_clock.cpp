#include "account/admission/broker/admission_clock.h"

#include "account/admission/broker/suspended_caller.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace venkal {
namespace {

double admissionClockSeconds(clockid_t id)
{
    timespec value {};
    clock_gettime(id, &value);
    return double(value.tv_sec) + double(value.tv_nsec) / 1e9;
}

class SystemAdmissionClock final : public AdmissionClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    double uptime() const override { return admissionClockSeconds(CLOCK_MONOTONIC); }
    double continuousNow() const override { return admissionClockSeconds(CLOCK_BOOTTIME); }
};

// One wake-up: the timer's, or the cancellation's, whichever comes first.
QCoro::Task<bool> admissionWake(std::chrono::milliseconds interval, CancellationToken cancellation)
{
    auto caller = SuspendedCaller<bool>::make();
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [weak = std::weak_ptr(caller)] {
        if (auto waiting = weak.lock())
            waiting->resume(true);
    });
    timer->start(interval);
    const CancellationToken::Registration registration = cancellation.onCancel([weak = std::weak_ptr(caller)] {
        if (auto waiting = weak.lock())
            waiting->resume(false);
    });
    const bool woken = co_await caller->wait();
    timer->stop();
    co_return woken;
}

} // namespace

std::shared_ptr<AdmissionClock> AdmissionClock::system()
{
    static const std::shared_ptr<AdmissionClock> clock = std::make_shared<SystemAdmissionClock>();
    return clock;
}

QCoro::Task<bool> admissionSleep(std::shared_ptr<AdmissionClock> clock, double seconds, CancellationToken cancellation)
{
    const double deadline = clock->continuousNow() + std::max(0.0, seconds);
    auto sleeping = admissionSleepUntil(clock, deadline, cancellation);
    co_return co_await std::move(sleeping);
}

QCoro::Task<bool> admissionSleepUntil(std::shared_ptr<AdmissionClock> clock, double deadline, CancellationToken cancellation)
{
    while (true) {
        if (cancellation.isCancelled())
            co_return false;
        const double remaining = deadline - clock->continuousNow();
        if (remaining <= 0)
            co_return true;
        const auto interval = std::min(clock->wakeInterval(),
            std::chrono::milliseconds(std::max<qint64>(1, qint64(std::ceil(remaining * 1000)))));
        auto waking = admissionWake(interval, cancellation);
        if (!co_await std::move(waking))
            co_return false;
    }
}

QCoro::Task<void> admissionYield()
{
    auto caller = SuspendedCaller<bool>::make();
    caller->resume(true);
    co_await caller->wait();
}

} // namespace venkal
