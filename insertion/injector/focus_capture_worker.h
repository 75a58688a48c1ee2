#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace venkal {

// The serial worker of one recording-start capture: a named thread running one capture at a
// time, and the busy flag that refuses a second capture while the first still occupies the
// thread, even after its caller has been released by the deadline. A capture stalled in
// another application therefore costs one blocked thread, never a queue.
class FocusCaptureWorker {
public:
    // `label` names the thread (its first 15 bytes, as the system allows).
    explicit FocusCaptureWorker(const QString& label);
    // A capture still running keeps the thread alive (detached) until it returns.
    ~FocusCaptureWorker();
    FocusCaptureWorker(const FocusCaptureWorker&) = delete;
    FocusCaptureWorker& operator=(const FocusCaptureWorker&) = delete;

    const QString& label() const { return m_label; }
    // Sets the busy flag unless it is set already; false: refuse the capture.
    bool tryAdmit();
    void clearBusy();
    // Clears the busy flag later, from the job, without keeping the worker object alive.
    std::function<void()> busyRelease() const;
    bool isBusy() const;
    void submit(std::function<void()> job);

private:
    struct Thread;
    QString m_label;
    std::shared_ptr<Thread> m_thread;
};

// The one answer of one capture: the first resolution wins (worker, deadline or cancel), and
// the waiting coroutine resumes on its own thread, never inside a lock.
template <class T> class FocusCaptureCompletion {
public:
    explicit FocusCaptureCompletion(T initial)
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
        std::shared_ptr<FocusCaptureCompletion> completion;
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
