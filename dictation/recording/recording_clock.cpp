#include "dictation/recording/recording_clock.h"

#include "platform/system/time/monotonic_clock.h"

#include <QCoreApplication>
#include <QTimer>

namespace venkal {

void RecordingWakeup::resolve(bool elapsed)
{
    std::coroutine_handle<> waiting;
    {
        std::lock_guard guard(m_lock);
        if (m_resolved)
            return;
        m_resolved = true;
        m_elapsed = elapsed;
        waiting = std::exchange(m_continuation, nullptr);
    }
    if (waiting)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

bool RecordingWakeup::isResolved()
{
    std::lock_guard guard(m_lock);
    return m_resolved;
}

bool RecordingWakeup::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    std::lock_guard guard(wakeup->m_lock);
    if (wakeup->m_resolved)
        return false;
    wakeup->m_continuation = handle;
    return true;
}

bool RecordingWakeup::Awaiter::await_resume() const
{
    std::lock_guard guard(wakeup->m_lock);
    return wakeup->m_elapsed;
}

namespace {

class SystemRecordingClock final : public RecordingClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // The pipeline's clock too: the stop request's uptime is subtracted from its marks.
    double uptime() const override { return MonotonicClock::uptimeSeconds(); }

    QCoro::Task<bool> sleep(std::chrono::nanoseconds duration, CancellationToken cancellation) override
    {
        auto wakeup = std::make_shared<RecordingWakeup>();
        wakeup->registration = cancellation.onCancel([weak = std::weak_ptr<RecordingWakeup>(wakeup)] {
            if (auto strong = weak.lock())
                strong->resolve(false);
        });
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, weak = std::weak_ptr<RecordingWakeup>(wakeup)] {
            if (auto strong = weak.lock())
                strong->resolve(true);
            timer->deleteLater();
        });
        timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
        auto awaiter = wakeup->wait();
        const bool elapsed = co_await awaiter;
        if (!elapsed)
            timer->deleteLater();
        co_return elapsed;
    }
};

} // namespace

std::shared_ptr<RecordingClock> RecordingClock::system()
{
    static const std::shared_ptr<RecordingClock> clock = std::make_shared<SystemRecordingClock>();
    return clock;
}

} // namespace venkal
