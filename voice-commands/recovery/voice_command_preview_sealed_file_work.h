#pragma once

#include "platform/system/tasks/labelled_serial_worker.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace venkal {

// What the sealed files of the voice commands (the recovery snapshots and the preview effect
// ledgers) share about their work off the GUI thread: jobs on a serial worker awaited from the
// owner's thread, and one key request at a time.

// Runs `job` on the worker; the calling coroutine resumes on its own thread.
template <class T> QCoro::Task<T> onSealedFileWorker(LabelledSerialWorker& worker, std::function<T()> job, T initial)
{
    auto completion = std::make_shared<SerialWorkerCompletion<T>>(std::move(initial));
    QObject resumer;
    completion->setResumer(&resumer);
    worker.submit([completion, job = std::move(job)] { completion->resolve(job()); });
    typename SerialWorkerCompletion<T>::Awaiter awaiter { completion };
    co_return co_await awaiter;
}

// One key request at a time, in the order asked: two saves that both find no key must not
// make two. Used on the store's thread only.
class SealedFileKeyTurn {
public:
    struct Awaiter {
        SealedFileKeyTurn* turn;
        bool await_ready() const
        {
            if (turn->m_held)
                return false;
            turn->m_held = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { turn->m_waiting.push_back(handle); }
        void await_resume() const {}
    };

    Awaiter acquire() { return { this }; }
    void release()
    {
        if (m_waiting.empty()) {
            m_held = false;
            return;
        }
        // The turn passes on held; the next one resumes from the event loop, not inside this.
        const std::coroutine_handle<> next = m_waiting.front();
        m_waiting.pop_front();
        QMetaObject::invokeMethod(&m_resumer, [next] { next.resume(); }, Qt::QueuedConnection);
    }

private:
    bool m_held = false;
    std::deque<std::coroutine_handle<>> m_waiting;
    QObject m_resumer;
};

} // namespace venkal
