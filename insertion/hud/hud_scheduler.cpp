#include "insertion/hud/hud_scheduler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace venkal {

HUDDelayedTask::~HUDDelayedTask() = default;
HUDScheduler::~HUDScheduler() = default;

namespace {

class SystemHUDDelayedTask final : public HUDDelayedTask {
public:
    void cancel() override
    {
        m_cancelled = true;
        if (m_timer)
            m_timer->deleteLater();
    }
    bool isCancelled() const override { return m_cancelled; }

    bool m_cancelled = false;
    QPointer<QTimer> m_timer;
};

class SystemHUDScheduler final : public HUDScheduler {
public:
    std::chrono::nanoseconds now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
    QDateTime wallNow() const override { return QDateTime::currentDateTimeUtc(); }

    std::shared_ptr<HUDDelayedTask> schedule(std::chrono::nanoseconds delay, std::function<void()> work) override
    {
        auto task = std::make_shared<SystemHUDDelayedTask>();
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        task->m_timer = timer;
        std::weak_ptr<SystemHUDDelayedTask> weak = task;
        QObject::connect(timer, &QTimer::timeout, timer, [weak, work = std::move(work), timer] {
            timer->deleteLater();
            const std::shared_ptr<SystemHUDDelayedTask> held = weak.lock();
            if (!held || held->m_cancelled)
                return;
            held->m_cancelled = true;
            work();
        });
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds(0)));
        timer->start(milliseconds);
        return task;
    }
};

} // namespace

HUDScheduler& HUDScheduler::system()
{
    static SystemHUDScheduler scheduler;
    return scheduler;
}

std::chrono::nanoseconds HUDScheduler::clampedDuration(double seconds)
{
    constexpr double yearSeconds = 365.0 * 24 * 3600;
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(static_cast<qint64>(std::min(seconds, yearSeconds) * 1e9));
}

} // namespace venkal
