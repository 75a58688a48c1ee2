#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace venkal {

// A named thread that runs blocking reads of other processes one at a time, with the busy flag
// that refuses a second read while the first still occupies the thread, even after its caller
// stopped waiting for it. A read stalled in another application therefore costs one blocked
// thread, never a queue. The recording-start captures and the bounded input reads each own one.
class LabelledSerialWorker {
public:
    // `label` names the thread, as threadNameFor makes it fit.
    explicit LabelledSerialWorker(const QString& label);
    // A job still running or waiting keeps the thread alive (detached) until it returns, so
    // letting the worker go never hangs on another application.
    ~LabelledSerialWorker();
    LabelledSerialWorker(const LabelledSerialWorker&) = delete;
    LabelledSerialWorker& operator=(const LabelledSerialWorker&) = delete;

    const QString& label() const { return m_label; }
    // Sets the busy flag unless it is set already or the worker is stopping; false: refuse.
    bool tryAdmit();
    void clearBusy();
    // Clears the busy flag later, from the job, without keeping the worker object alive.
    std::function<void()> busyRelease() const;
    bool isBusy() const;
    void submit(std::function<void()> job);
    // Returns once every job submitted so far has returned. For an owner whose jobs are its own
    // bounded work (sealing and writing its files), which must not outlive it: the program may
    // end right after. Never from one of the worker's jobs.
    void awaitSubmittedJobs();

private:
    struct Thread;
    QString m_label;
    std::shared_ptr<Thread> m_thread;
};

// The one answer of one job's waiter: the first resolution wins (the worker, a deadline or a
// cancel), and the waiting coroutine resumes on the resumer's thread, never inside a lock.
template <class T> class SerialWorkerCompletion {
public:
    explicit SerialWorkerCompletion(T initial)
        : m_result(std::move(initial))
    {
    }

    void setResumer(QObject* resumer) { m_resumer = resumer; }

    bool isResolved()
    {
        std::lock_guard guard(m_lock);
        return m_resolved;
    }

    void resolve(T value)
    {
        std::coroutine_handle<> suspended;
        QPointer<QObject> resumer;
        {
            std::lock_guard guard(m_lock);
            if (m_resolved)
                return;
            m_resolved = true;
            m_result = std::move(value);
            suspended = std::exchange(m_handle, {});
            resumer = m_resumer;
        }
        if (suspended && resumer)
            QMetaObject::invokeMethod(resumer.data(), [suspended] { suspended.resume(); }, Qt::QueuedConnection);
    }

    struct Awaiter {
        std::shared_ptr<SerialWorkerCompletion> completion;
        bool await_ready() const { return completion->isResolved(); }
        bool await_suspend(std::coroutine_handle<> handle)
        {
            std::lock_guard guard(completion->m_lock);
            if (completion->m_resolved)
                return false;
            completion->m_handle = handle;
            return true;
        }
        T await_resume() const
        {
            std::lock_guard guard(completion->m_lock);
            return completion->m_result;
        }
    };

private:
    std::mutex m_lock;
    bool m_resolved = false;
    T m_result;
    std::coroutine_handle<> m_handle;
    QPointer<QObject> m_resumer;
};

} // namespace venkal
