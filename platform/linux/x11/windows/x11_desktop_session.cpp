#include "platform/linux/x11/windows/x11_desktop_session.h"

#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xkb_modifier_state.h"
#include "platform/linux/x11/windows/x_frontmost_application_lookup.h"
#include "platform/system/tasks/thread_name.h"

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace venkal {

// One thread with its own X connection; lookups run on it in call order. A lookup still
// queued when the session goes is answered empty, never left hanging. The thread and its
// connection are made by the first question: the application makes its session at start-up,
// and the first lookup comes with the first recording.
struct X11DesktopSession::Worker {
    using Job = std::function<void(XFrontmostApplicationLookup* lookup)>;

    explicit Worker(QByteArray display)
        : displayName(std::move(display))
    {
    }

    ~Worker()
    {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // Under `lock`.
    void startIfNeeded()
    {
        if (!thread.joinable() && !stopping)
            thread = std::thread([this] {
                nameThisThread("desktop-session");
                run();
            });
    }

    // Waits until the thread has opened its connection.
    void waitUntilStarted(std::unique_lock<std::mutex>& guard)
    {
        startIfNeeded();
        changed.wait(guard, [this] { return started || stopping; });
    }

    void post(Job job)
    {
        {
            std::lock_guard guard(lock);
            if (!stopping) {
                startIfNeeded();
                jobs.push_back(std::move(job));
                changed.notify_all();
                return;
            }
        }
        job(nullptr);
    }

    void run()
    {
        XFrontmostApplicationLookup lookup(displayName);
        {
            std::lock_guard guard(lock);
            available = lookup.isAvailable();
            reason = lookup.unavailableReason();
            started = true;
        }
        changed.notify_all();
        std::unique_lock guard(lock);
        while (true) {
            changed.wait(guard, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty())
                break;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            const bool answer = !stopping;
            guard.unlock();
            job(answer && lookup.isAvailable() ? &lookup : nullptr);
            guard.lock();
        }
    }

    QByteArray displayName;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool stopping = false;
    bool started = false;
    bool available = false;
    QString reason;
    std::thread thread;
};

X11DesktopSession::X11DesktopSession(const QByteArray& displayName)
    : m_worker(std::make_shared<Worker>(displayName.isEmpty() ? qgetenv("DISPLAY") : displayName))
    , m_stream(XRawInputStream::shared(displayName))
    , m_modifiers(std::make_unique<XkbModifierState>(displayName))
{
}

X11DesktopSession::~X11DesktopSession() = default;

bool X11DesktopSession::isAvailable() const
{
    std::unique_lock guard(m_worker->lock);
    m_worker->waitUntilStarted(guard);
    return m_worker->available && m_stream->status() == XRawInputStream::Status::available;
}

QString X11DesktopSession::unavailableReason() const
{
    std::unique_lock guard(m_worker->lock);
    m_worker->waitUntilStarted(guard);
    if (!m_worker->available)
        return m_worker->reason;
    return m_stream->unavailableReason();
}

QCoro::Task<std::optional<RunningApplication>> X11DesktopSession::frontmostApplication()
{
    auto promise = std::make_shared<QPromise<std::optional<RunningApplication>>>();
    QFuture<std::optional<RunningApplication>> future = promise->future();
    promise->start();
    m_worker->post([promise](XFrontmostApplicationLookup* lookup) {
        promise->addResult(lookup ? lookup->frontmostApplication() : std::nullopt);
        promise->finish();
    });
    co_return co_await future;
}

QCoro::Task<bool> X11DesktopSession::activateApplication(RunningApplication application)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    m_worker->post([promise, application = std::move(application)](XFrontmostApplicationLookup* lookup) {
        promise->addResult(lookup && lookup->activateApplication(application));
        promise->finish();
    });
    co_return co_await future;
}

std::optional<RunningApplication> X11DesktopSession::frontmostApplicationBlocking()
{
    std::mutex doneLock;
    std::condition_variable done;
    bool finished = false;
    std::optional<RunningApplication> result;
    m_worker->post([&](XFrontmostApplicationLookup* lookup) {
        std::optional<RunningApplication> found = lookup ? lookup->frontmostApplication() : std::nullopt;
        std::lock_guard guard(doneLock);
        result = std::move(found);
        finished = true;
        done.notify_all();
    });
    std::unique_lock guard(doneLock);
    done.wait(guard, [&] { return finished; });
    return result;
}

std::optional<PhysicalInputCounters> X11DesktopSession::physicalInputCounters()
{
    const auto counters = m_stream->syncedCounters();
    if (!counters)
        return std::nullopt;
    return PhysicalInputCounters { counters->keyDown, counters->leftButtonDown, counters->rightButtonDown,
        counters->otherButtonDown };
}

std::optional<std::uint64_t> X11DesktopSession::heldModifierFlags()
{
    return m_modifiers->heldModifierFlags();
}

} // namespace venkal
