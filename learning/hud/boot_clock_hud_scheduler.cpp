#include "learning/hud/boot_clock_hud_scheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace venkal {

namespace {

class BootClockDelayedTask final : public HUDDelayedTask {
public:
    ~BootClockDelayedTask() override { close(); }

    void cancel() override
    {
        m_cancelled = true;
        close();
    }
    bool isCancelled() const override { return m_cancelled; }

    void close()
    {
        if (m_notifier)
            m_notifier->deleteLater();
        m_notifier = nullptr;
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

    bool m_cancelled = false;
    int m_descriptor = -1;
    QPointer<QSocketNotifier> m_notifier;
};

} // namespace

std::chrono::nanoseconds BootClockHUDScheduler::now() const
{
    timespec time {};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

QDateTime BootClockHUDScheduler::wallNow() const
{
    return QDateTime::currentDateTimeUtc();
}

std::shared_ptr<HUDDelayedTask> BootClockHUDScheduler::schedule(std::chrono::nanoseconds delay, std::function<void()> work)
{
    auto task = std::make_shared<BootClockDelayedTask>();
    std::weak_ptr<BootClockDelayedTask> weak = task;
    auto run = [weak, work = std::move(work)] {
        const std::shared_ptr<BootClockDelayedTask> held = weak.lock();
        if (!held || held->m_cancelled)
            return;
        held->m_cancelled = true;
        held->close();
        work();
    };
    const int descriptor = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0) {
        // No timer descriptor to be had: the event loop's monotonic timer still ends the wait.
        QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds(0))),
            QCoreApplication::instance(), run);
        return task;
    }
    task->m_descriptor = descriptor;
    // Zero would disarm the timer: the shortest wait is one nanosecond, still in a later turn.
    const qint64 nanoseconds = std::max<qint64>(delay.count(), 1);
    itimerspec spec {};
    spec.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    timerfd_settime(descriptor, 0, &spec, nullptr);
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, QCoreApplication::instance());
    task->m_notifier = notifier;
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [run, descriptor] {
        quint64 expirations = 0;
        if (::read(descriptor, &expirations, sizeof expirations) != sizeof expirations)
            return;
        run();
    });
    return task;
}

BootClockHUDScheduler& BootClockHUDScheduler::shared()
{
    static BootClockHUDScheduler scheduler;
    return scheduler;
}

} // namespace venkal
