#include "diagnostics/watchdog/app_responsiveness_watchdog.h"

#include <atomic>

#include "diagnostics/watchdog/app_responsiveness_state.h"
#include "diagnostics/watchdog/app_responsiveness_store.h"
#include "platform/session/machine_sleep_notices.h"
#include "platform/system/tasks/thread_name.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>

namespace venkal {

namespace {

// Every watchdog of the process ticks on one thread: a tick is a few instructions, and each
// thread of its own would be one more stack and arena for the whole day. It ends with the last
// watchdog.
std::shared_ptr<QThread> watchdogThread()
{
    static std::mutex lock;
    static std::weak_ptr<QThread> shared;
    std::lock_guard guard(lock);
    if (std::shared_ptr<QThread> running = shared.lock())
        return running;
    std::shared_ptr<QThread> thread(new QThread, [](QThread* ended) {
        ended->quit();
        ended->wait();
        delete ended;
    });
    nameQtThreads(*thread, "com.venkal.responsiveness");
    thread->start(QThread::LowPriority);
    shared = thread;
    return thread;
}

} // namespace

AppResponsivenessWatchdog::BusRoute AppResponsivenessWatchdog::accessibilityBusRoute()
{
    return BusRoute { QStringLiteral("a11y"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping") };
}

double AppResponsivenessWatchdog::uptime()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The divisor is written into the stack, not read from the program's constants: every tick
    // of the idle program reads this clock, and that one constant would bring back a whole
    // page-cache folio of the program's read-only data (64-128 KiB) after the start has given
    // the program's pages back. The same value, so the same quotient.
    volatile std::int64_t nanosecondsPerSecond = 1'000'000'000;
    return double(now.tv_sec) + double(now.tv_nsec) / double(nanosecondsPerSecond);
}

// Everything that changes lives here and is touched only on the watchdog's thread.
class AppResponsivenessWatchdog::Core final : public QObject {
public:
    Core(Configuration configuration, QString filePath, Report report, MachineSleepNotices* sleep, QString appVersion,
        QString appBuild)
        : m_configuration(configuration)
        , m_store { std::move(filePath) }
        , m_report(std::move(report))
        , m_sleep(sleep)
        , m_appVersion(std::move(appVersion))
        , m_appBuild(std::move(appBuild))
        , m_state(configuration.threshold, configuration.interval)
    {
    }

    std::weak_ptr<Core> self;
    std::shared_ptr<QThread> thread;

    void start()
    {
        if (m_timer)
            return;
        if (const std::optional<AppResponsivenessRecord> previous = m_store.consumePrevious())
            m_report(*previous);
        if (m_sleep) {
            m_observers[0] = connect(m_sleep, &MachineSleepNotices::willSleep, this, [this] { suspend(); });
            m_observers[1] = connect(m_sleep, &MachineSleepNotices::didWake, this, [this] { resume(); });
        }
        m_timer = std::make_unique<QTimer>();
        m_timer->setTimerType(m_configuration.interval < 1.0 ? Qt::PreciseTimer : Qt::CoarseTimer);
        m_timer->setInterval(std::max(1, int(std::lround(m_configuration.interval * 1000.0))));
        connect(m_timer.get(), &QTimer::timeout, this, [this] { tick(); });
        m_timer->start();
        tick();
    }

    void stop()
    {
        m_timer.reset();
        for (QMetaObject::Connection& observer : m_observers)
            disconnect(std::exchange(observer, {}));
        ++m_generation;
        m_state = AppResponsivenessState(m_configuration.threshold, m_configuration.interval);
        m_store.clear();
    }

    void setStage(AppResponsivenessStage stage) { m_stage = stage; }

    void suspend()
    {
        m_state.observedStall = false;
        m_state.suspended = true;
        m_store.clear();
    }

    void resume()
    {
        m_state.suspended = false;
        const double now = uptime();
        m_state.lastTick = now;
        if (m_state.pendingSince)
            m_state.pendingSince = now;
        m_store.clear();
    }

private:
    AppResponsivenessRecord record(AppResponsivenessRecord::Status status, AppResponsivenessStage stage, double duration) const
    {
        return AppResponsivenessRecord(status, stage, duration, m_appVersion, m_appBuild);
    }

    void tick()
    {
        if (!m_timer)
            return;
        takeAnswer();
        // A probe sent before the last stop is still on its way: it holds the new ticks back.
        if (m_pendingPing && m_pendingPing->generation != m_generation)
            return;
        const AppResponsivenessState::Tick tick = m_state.tick(uptime());
        if (tick.stallSeconds) {
            m_stalledStage = m_stage;
            // A record that cannot be written still has its end reported.
            m_store.save(record(AppResponsivenessRecord::Status::unresponsive, m_stalledStage, *tick.stallSeconds));
        }
        if (tick.sendPing)
            sendPing();
    }

    void sendPing()
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        const quint64 sequence = ++m_pingSequence;
        m_pendingPing = PendingPing { sequence, m_generation, m_stage };
        m_sent.store(sequence, std::memory_order_release);
        // The probe is a queued call on the GUI thread. Its answer is the probe's number and the
        // moment, left where this thread reads them at its next tick: nothing is allocated,
        // posted or woken on the GUI thread's turn. Neither keeps the watchdog alive.
        QMetaObject::invokeMethod(
            application,
            [weak = self, sequence, route = m_configuration.busRoute] {
                const std::shared_ptr<Core> core = weak.lock();
                if (!core)
                    return;
                if (route) {
                    // Sent from this thread, so the call waits behind what this thread has
                    // queued on the connection before it.
                    QDBusConnection connection(route->connection);
                    if (connection.isConnected()) {
                        const QDBusPendingCall call = connection.asyncCall(QDBusMessage::createMethodCall(
                            route->service, route->path, route->interface, route->member));
                        QMetaObject::invokeMethod(
                            core.get(), [core = core.get(), sequence, call] { core->awaitReply(sequence, call); },
                            Qt::QueuedConnection);
                        return;
                    }
                }
                core->markAnswered(sequence);
            },
            Qt::QueuedConnection);
    }

    void markAnswered(quint64 sequence)
    {
        m_answeredAt.store(uptime(), std::memory_order_relaxed);
        m_answeredSequence.store(sequence, std::memory_order_release);
    }

    // An error reply (the bus gone) answers too: the probe measures the wait, not the bus.
    void awaitReply(quint64 sequence, const QDBusPendingCall& call)
    {
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sequence](QDBusPendingCallWatcher* finished) {
            markAnswered(sequence);
            finished->deleteLater();
        });
    }

    // The probe in flight, once the GUI thread has run it.
    void takeAnswer()
    {
        if (!m_pendingPing || m_answeredSequence.load(std::memory_order_acquire) != m_pendingPing->sequence)
            return;
        answer(m_pendingPing->generation, m_pendingPing->stage, m_answeredAt.load(std::memory_order_relaxed));
    }

    void answer(quint64 generation, AppResponsivenessStage sentStage, double answeredAt)
    {
        ++m_answered;
        m_pendingPing.reset();
        if (!m_timer || generation != m_generation)
            return;
        const bool observed = m_state.observedStall;
        const std::optional<double> stall = m_state.answer(answeredAt);
        m_store.clear();
        // A stall no tick saw takes the stage its probe went out in: a stage set once the GUI
        // thread is back may reach this thread before the answer is read.
        if (stall)
            m_report(record(AppResponsivenessRecord::Status::recovered, observed ? m_stalledStage : sentStage, *stall));
    }

public:
    std::atomic<quint64> m_answered = 0;
    // The number of the last probe sent, and of the last one the GUI thread ran (written by
    // that thread as it runs it).
    std::atomic<quint64> m_sent = 0;
    std::atomic<quint64> m_answeredSequence = 0;

private:
    const Configuration m_configuration;
    const AppResponsivenessStore m_store;
    const Report m_report;
    MachineSleepNotices* const m_sleep;
    const QString m_appVersion;
    const QString m_appBuild;
    AppResponsivenessState m_state;
    std::unique_ptr<QTimer> m_timer;
    AppResponsivenessStage m_stage = AppResponsivenessStage::idle;
    AppResponsivenessStage m_stalledStage = AppResponsivenessStage::idle;
    QMetaObject::Connection m_observers[2];
    quint64 m_generation = 0;
    struct PendingPing {
        quint64 sequence = 0;
        quint64 generation = 0;
        AppResponsivenessStage stage = AppResponsivenessStage::idle;
    };
    std::optional<PendingPing> m_pendingPing;
    quint64 m_pingSequence = 0;
    // Written by the GUI thread as it runs a probe.
    std::atomic<double> m_answeredAt = 0.0;
};

AppResponsivenessWatchdog::AppResponsivenessWatchdog(Configuration configuration, QString filePath, Report report,
    MachineSleepNotices* sleep, QString appVersion, QString appBuild)
    : m_core(std::make_shared<Core>(configuration, std::move(filePath), std::move(report), sleep, std::move(appVersion),
        std::move(appBuild)))
{
    m_core->self = m_core;
    m_core->thread = watchdogThread();
    m_core->moveToThread(m_core->thread.get());
}

AppResponsivenessWatchdog::~AppResponsivenessWatchdog()
{
    // The last unit: it runs before the thread ends, so no record file outlives the watchdog.
    stopNow();
    // The thread may go on for another watchdog: the core comes back to this thread to go.
    QThread* const here = QThread::currentThread();
    QMetaObject::invokeMethod(
        m_core.get(), [core = m_core.get(), here] { core->moveToThread(here); }, Qt::BlockingQueuedConnection);
}

void AppResponsivenessWatchdog::start()
{
    QMetaObject::invokeMethod(m_core.get(), [core = m_core.get()] { core->start(); }, Qt::QueuedConnection);
}

void AppResponsivenessWatchdog::stop()
{
    QMetaObject::invokeMethod(m_core.get(), [core = m_core.get()] { core->stop(); }, Qt::QueuedConnection);
}

void AppResponsivenessWatchdog::stopNow()
{
    QMetaObject::invokeMethod(m_core.get(), [core = m_core.get()] { core->stop(); }, Qt::BlockingQueuedConnection);
}

void AppResponsivenessWatchdog::setStage(AppResponsivenessStage stage)
{
    QMetaObject::invokeMethod(m_core.get(), [core = m_core.get(), stage] { core->setStage(stage); }, Qt::QueuedConnection);
}

void AppResponsivenessWatchdog::suspend()
{
    QMetaObject::invokeMethod(m_core.get(), [core = m_core.get()] { core->suspend(); }, Qt::QueuedConnection);
}

void AppResponsivenessWatchdog::resume()
{
    QMetaObject::invokeMethod(m_core.get(), [core = m_core.get()] { core->resume(); }, Qt::QueuedConnection);
}

quint64 AppResponsivenessWatchdog::answeredProbes() const
{
    return m_core->m_answered.load();
}

bool AppResponsivenessWatchdog::probeOnItsWay() const
{
    return m_core->m_sent.load(std::memory_order_acquire) > m_core->m_answeredSequence.load(std::memory_order_acquire);
}

} // namespace venkal
