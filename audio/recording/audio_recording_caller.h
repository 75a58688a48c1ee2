#pragma once

#include "audio/recording/audio_recording_failure.h"
#include "platform/system/tasks/result.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <mutex>
#include <optional>

namespace venkal {

// A one-shot hand-off between a suspended GUI-thread coroutine and whichever party finishes
// first (the lifecycle queue, a cancellation handler, a finalization). Exactly one result
// reaches the caller, whether it arrives before or after the caller suspends; every later
// one is refused. The caller always resumes on the GUI thread.
template <class T>
class AudioRecordingCaller {
public:
    using Value = Result<T, AudioRecordingFailure>;

    // Answers false when a result had already been given.
    bool resolve(Value value)
    {
        std::coroutine_handle<> waiting;
        {
            std::lock_guard guard(m_lock);
            if (m_completed)
                return false;
            m_completed = true;
            m_result.emplace(std::move(value));
            waiting = std::exchange(m_continuation, nullptr);
        }
        if (waiting) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); },
                Qt::QueuedConnection);
        }
        return true;
    }

    struct Awaiter {
        AudioRecordingCaller* caller;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle)
        {
            std::lock_guard guard(caller->m_lock);
            if (caller->m_completed)
                return false;
            caller->m_continuation = handle;
            return true;
        }
        Value await_resume()
        {
            std::lock_guard guard(caller->m_lock);
            return std::move(*caller->m_result);
        }
    };

    Awaiter wait() { return Awaiter { this }; }

private:
    std::mutex m_lock;
    bool m_completed = false;
    std::optional<Value> m_result;
    std::coroutine_handle<> m_continuation;
};

}  // namespace venkal
