#pragma once

#include "platform/system/tasks/cancellation_token.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class LabelledSerialWorker;

// Runs a blocking read of another process's state (an accessibility call, a helper program)
// on a worker thread of its own and lets a coroutine wait for it without blocking its thread.
// The waiter always gets an answer by its time-out; one read at a time, and a read that comes
// while one is running (even one already given up) is refused at once, so a stalled
// application costs one blocked worker, never a backlog. The late value of a read that timed
// out or was cancelled goes to nobody.
class BoundedInputReadCoordinator {
public:
    // `label` names the worker thread (its first 15 bytes, as the system allows).
    explicit BoundedInputReadCoordinator(const QString& label);
    // A read still running keeps the worker alive (detached) until it returns.
    ~BoundedInputReadCoordinator();
    BoundedInputReadCoordinator(const BoundedInputReadCoordinator&) = delete;
    BoundedInputReadCoordinator& operator=(const BoundedInputReadCoordinator&) = delete;

    // The operation's value; none when refused (busy, a time-out that is not a positive finite
    // number of seconds, a cancelled token), timed out or cancelled while waiting. The
    // operation runs at most once, on the worker. Must be awaited on a thread with a Qt event
    // loop; the waiter resumes on that thread.
    template <class T>
    QCoro::Task<std::optional<T>> read(double timeoutSeconds, std::function<T()> operation, CancellationToken token = {})
    {
        auto slot = std::make_shared<std::optional<T>>();
        QCoro::Task<bool> bounded = runBounded(timeoutSeconds, [slot, operation = std::move(operation)] { *slot = operation(); }, token);
        const bool delivered = co_await bounded;
        if (!delivered)
            co_return std::nullopt;
        co_return std::move(*slot);
    }

    bool isBusy() const;
    QString label() const { return m_label; }

private:
    // True when the operation ran and its value may be read (it wrote it before returning).
    QCoro::Task<bool> runBounded(double timeoutSeconds, std::function<void()> operation, CancellationToken token);

    QString m_label;
    std::unique_ptr<LabelledSerialWorker> m_worker;
};

} // namespace venkal
