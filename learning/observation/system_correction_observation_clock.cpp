#include "learning/observation/system_correction_observation_clock.h"

#include "learning/hud/boot_clock_hud_scheduler.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <chrono>
#include <ctime>

namespace venkal {

namespace {

// Ends the wait once, whichever of the timer and the cancellation comes first.
struct SleepCompletion {
    QPromise<void> promise;
    std::shared_ptr<HUDDelayedTask> timer;
    bool done = false;

    void complete()
    {
        if (done)
            return;
        done = true;
        if (timer)
            timer->cancel();
        promise.finish();
    }
};

} // namespace

QCoro::Task<void> SystemCorrectionObservationClock::sleep(int milliseconds, CancellationToken cancellation)
{
    if (milliseconds <= 0 || cancellation.isCancelled())
        co_return;
    auto completion = std::make_shared<SleepCompletion>();
    completion->promise.start();
    QFuture<void> done = completion->promise.future();
    completion->timer = BootClockHUDScheduler::shared().schedule(
        std::chrono::milliseconds(milliseconds), [completion] { completion->complete(); });
    // The cancellation may come from any thread; the wait ends on the GUI thread.
    QPointer<QCoreApplication> application(QCoreApplication::instance());
    auto registration = cancellation.onCancel([completion, application] {
        if (application)
            QMetaObject::invokeMethod(application, [completion] { completion->complete(); }, Qt::QueuedConnection);
    });
    co_await done;
}

quint64 SystemCorrectionObservationClock::uptimeNanoseconds() const
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1'000'000'000ULL + quint64(now.tv_nsec);
}

} // namespace venkal
