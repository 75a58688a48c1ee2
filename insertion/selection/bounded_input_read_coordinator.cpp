#include "insertion/selection/bounded_input_read_coordinator.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <pthread.h>

#include <cmath>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <mutex>
#include <thread>

namespace venkal {

struct BoundedInputReadCoordinator::Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    bool stopping = false;
    bool running = false;
    std::thread thread;

    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock guard(lock);
                wake.wait(guard, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
                running = true;
            }
            job();
            std::lock_guard guard(lock);
            running = false;
        }
    }
};

struct BoundedInputReadCoordinator::Completion {
    std::mutex lock;
    bool resolved = false;
    bool delivered = false;
    std::coroutine_handle<> handle;
    QPointer<QObject> resumer;

    bool isResolved()
    {
        std::lock_guard guard(lock);
        return resolved;
    }

    // The first call sets the outcome and resumes the waiter (outside the lock); later calls
    // are dropped.
    void resolve(bool value)
    {
        std::coroutine_handle<> suspended;
        {
            std::lock_guard guard(lock);
            if (resolved)
                return;
            resolved = true;
            delivered = value;
            suspended = handle;
        }
        if (suspended)
            QMetaObject::invokeMethod(resumer.data(), [suspended] { suspended.resume(); }, Qt::QueuedConnection);
    }
};

namespace {

struct BoundedReadAwaiter {
    std::shared_ptr<BoundedInputReadCoordinator::Completion> completion;

    bool await_ready() const { return completion->isResolved(); }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        std::lock_guard guard(completion->lock);
        if (completion->resolved)
            return false;
        completion->handle = handle;
        return true;
    }
    bool await_resume() const
    {
        std::lock_guard guard(completion->lock);
        return completion->delivered;
    }
};

} // namespace

BoundedInputReadCoordinator::BoundedInputReadCoordinator(const QString& label)
    : m_label(label)
    , m_worker(std::make_shared<Worker>())
{
    m_worker->thread = std::thread([worker = m_worker] { worker->loop(); });
    const QByteArray name = label.toUtf8().left(15);
    pthread_setname_np(m_worker->thread.native_handle(), name.constData());
}

BoundedInputReadCoordinator::~BoundedInputReadCoordinator()
{
    bool stalled = false;
    {
        std::lock_guard guard(m_worker->lock);
        m_worker->stopping = true;
        stalled = m_worker->running;
    }
    m_worker->wake.notify_all();
    // A read that never returns must not hang whoever lets the coordinator go.
    if (stalled)
        m_worker->thread.detach();
    else
        m_worker->thread.join();
}

bool BoundedInputReadCoordinator::isBusy() const
{
    std::lock_guard guard(m_worker->lock);
    return m_worker->busy;
}

QCoro::Task<bool> BoundedInputReadCoordinator::runBounded(double timeoutSeconds, std::function<void()> operation, CancellationToken token)
{
    if (token.isCancelled() || !std::isfinite(timeoutSeconds) || timeoutSeconds <= 0)
        co_return false;
    const std::shared_ptr<Worker> worker = m_worker;
    {
        std::lock_guard guard(worker->lock);
        if (worker->busy || worker->stopping)
            co_return false;
        worker->busy = true;
    }
    auto completion = std::make_shared<Completion>();
    // Lives on the waiter's thread: the resumption and the deadline run there.
    auto resumer = std::make_unique<QObject>();
    completion->resumer = resumer.get();
    CancellationToken::Registration cancellation = token.onCancel([completion] { completion->resolve(false); });

    {
        std::lock_guard guard(worker->lock);
        worker->jobs.push_back([worker, completion, operation = std::move(operation)] {
            // Given up before the worker reached it: the operation never runs.
            const bool skipped = completion->isResolved();
            if (!skipped)
                operation();
            {
                // Free before the outcome is set: a waiter that gets the value may read again at once.
                std::lock_guard guard(worker->lock);
                worker->busy = false;
            }
            if (!skipped)
                completion->resolve(true);
        });
    }
    worker->wake.notify_one();

    auto* deadline = new QTimer(resumer.get());
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(deadline, &QTimer::timeout, deadline, [completion] { completion->resolve(false); });
    deadline->start(int(std::min(std::ceil(timeoutSeconds * 1000.0), 24.0 * 3600.0 * 1000.0)));

    BoundedReadAwaiter awaiter {completion};
    const bool delivered = co_await awaiter;
    cancellation.reset();
    resumer.reset();
    co_return delivered && !token.isCancelled();
}

} // namespace venkal
