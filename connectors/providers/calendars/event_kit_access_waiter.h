#pragma once

#include "connector-errors/connector_failure.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/labelled_serial_worker.h"
#include "platform/system/tasks/result.h"

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// The bounded wait over one calendar store request: the caller resumes exactly once, with the
// first of the request's answer, the time-out or its cancellation. The request and the timer
// are never stopped; a late answer is dropped. The store's access prompt (here: its service
// coming up on the bus) may never answer, so every access request goes through this wait.
class EventKitAccessWaiter {
public:
    // Calls `fire` once `seconds` have passed on a monotonic clock. `context` lives as long as
    // the wait; a timer made on it dies with it. Tests pass a clock of their own.
    using Timer = std::function<void(double seconds, QObject* context, std::function<void()> fire)>;

    template <class T> using Answer = Result<T, ConnectorFailure>;
    // Starts the request; it hands its answer to `resolve`, from any thread, once.
    template <class T> using Request = std::function<void(std::function<void(Answer<T>)> resolve)>;

    static Timer monotonicTimer()
    {
        return [](double seconds, QObject* context, std::function<void()> fire) {
            auto* timer = new QTimer(context);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
            timer->start(int(std::min(std::ceil(seconds * 1000.0), 24.0 * 3600.0 * 1000.0)));
        };
    }

    template <class T>
    static QCoro::Task<Answer<T>> wait(double timeoutSeconds, Request<T> request, CancellationToken cancellation = {},
        Timer timer = {})
    {
        using Completion = SerialWorkerCompletion<std::optional<Answer<T>>>;
        auto completion = std::make_shared<Completion>(std::nullopt);
        auto resumer = std::make_unique<QObject>();
        completion->setResumer(resumer.get());
        CancellationToken::Registration registration
            = cancellation.onCancel([completion] { completion->resolve(Answer<T>(Unexpected { ConnectorFailure(ConnectorCancelled {}) })); });
        if (cancellation.isCancelled())
            co_return Answer<T>(Unexpected { ConnectorFailure(ConnectorCancelled {}) });
        request([completion](Answer<T> answer) { completion->resolve(std::move(answer)); });
        const double limit = std::isfinite(timeoutSeconds) ? std::max(0.0, timeoutSeconds) : 0.0;
        (timer ? timer : monotonicTimer())(limit, resumer.get(),
            [completion] { completion->resolve(Answer<T>(Unexpected { ConnectorFailure(ConnectorTimedOut {}) })); });
        typename Completion::Awaiter awaiter { completion };
        std::optional<Answer<T>> answer = co_await awaiter;
        registration.reset();
        resumer.reset();
        co_return std::move(*answer);
    }
};

} // namespace venkal
