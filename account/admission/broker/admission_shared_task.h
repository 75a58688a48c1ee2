#pragma once

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/admission/broker/suspended_caller.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QHash>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// A running admission task whose outcome any number of callers can wait for. Cancelling asks
// the task to stop through its token; dropping the handle neither cancels nor ends it. A
// caller's own cancellation ends its own wait alone (it gets the cancellation error) and never
// the task. `R` is a Result whose error is RuntimeAdmissionServiceError. GUI thread only.
template <class R>
class AdmissionSharedTask {
public:
    using Body = std::function<QCoro::Task<R>(CancellationToken cancellation)>;

    AdmissionSharedTask() = default;

    // `body` must return a task that owns what it uses (a coroutine with by-value arguments),
    // as it runs beyond the call.
    static AdmissionSharedTask start(const Body& body)
    {
        AdmissionSharedTask handle;
        handle.m_state = std::make_shared<State>();
        QCoro::Task<R> task = body(handle.m_state->cancellation);
        QCoro::Task<void> running = run(handle.m_state, std::move(task));
        Q_UNUSED(running);
        return handle;
    }

    bool isValid() const { return bool(m_state); }
    void cancel() const
    {
        if (m_state)
            m_state->cancellation.cancel();
    }
    bool isFinished() const { return m_state && m_state->outcome.has_value(); }

    // The task's outcome, or the cancellation when `caller` is cancelled first.
    QCoro::Task<R> value(CancellationToken caller) const
    {
        return wait(m_state, std::move(caller));
    }

private:
    struct State {
        CancellationToken cancellation;
        std::optional<R> outcome;
        QHash<QUuid, std::shared_ptr<SuspendedCaller<R>>> waiters;
    };

    static QCoro::Task<void> run(std::shared_ptr<State> state, QCoro::Task<R> task)
    {
        R outcome = co_await std::move(task);
        state->outcome.emplace(outcome);
        const auto taken = std::exchange(state->waiters, {});
        for (const auto& waiter : taken)
            waiter->resume(outcome);
    }

    static QCoro::Task<R> wait(std::shared_ptr<State> state, CancellationToken caller)
    {
        if (!state || caller.isCancelled())
            co_return Unexpected { RuntimeAdmissionServiceError::cancelled() };
        if (state->outcome)
            co_return *state->outcome;
        const QUuid id = QUuid::createUuid();
        auto waiter = SuspendedCaller<R>::make();
        state->waiters.insert(id, waiter);
        const CancellationToken::Registration registration
            = caller.onCancel([weakState = std::weak_ptr<State>(state), id] {
                  // Whoever removes the waiter resumes it.
                  if (auto held = weakState.lock()) {
                      if (auto removed = held->waiters.take(id))
                          removed->resume(Unexpected { RuntimeAdmissionServiceError::cancelled() });
                  }
              });
        co_return co_await waiter->wait();
    }

    std::shared_ptr<State> m_state;
};

} // namespace venkal
