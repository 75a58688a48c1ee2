#include "insertion/selection/bounded_input_read_coordinator.h"

#include "platform/system/tasks/labelled_serial_worker.h"

#include <QObject>
#include <QTimer>

#include <cmath>

namespace venkal {

using BoundedReadCompletion = SerialWorkerCompletion<bool>;

BoundedInputReadCoordinator::BoundedInputReadCoordinator(const QString& label)
    : m_label(label)
    , m_worker(std::make_unique<LabelledSerialWorker>(label))
{
}

// A read that never returns must not hang whoever lets the coordinator go: the worker detaches
// a stalled thread.
BoundedInputReadCoordinator::~BoundedInputReadCoordinator() = default;

bool BoundedInputReadCoordinator::isBusy() const
{
    return m_worker->isBusy();
}

QCoro::Task<bool> BoundedInputReadCoordinator::runBounded(double timeoutSeconds, std::function<void()> operation, CancellationToken token)
{
    if (token.isCancelled() || !std::isfinite(timeoutSeconds) || timeoutSeconds <= 0)
        co_return false;
    if (!m_worker->tryAdmit())
        co_return false;
    auto completion = std::make_shared<BoundedReadCompletion>(false);
    // Lives on the waiter's thread: the resumption and the deadline run there.
    auto resumer = std::make_unique<QObject>();
    completion->setResumer(resumer.get());
    CancellationToken::Registration cancellation = token.onCancel([completion] { completion->resolve(false); });

    m_worker->submit([completion, release = m_worker->busyRelease(), operation = std::move(operation)] {
        // Given up before the worker reached it: the operation never runs.
        const bool skipped = completion->isResolved();
        if (!skipped)
            operation();
        // Free before the outcome is set: a waiter that gets the value may read again at once.
        release();
        if (!skipped)
            completion->resolve(true);
    });

    auto* deadline = new QTimer(resumer.get());
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(deadline, &QTimer::timeout, deadline, [completion] { completion->resolve(false); });
    deadline->start(int(std::min(std::ceil(timeoutSeconds * 1000.0), 24.0 * 3600.0 * 1000.0)));

    BoundedReadCompletion::Awaiter awaiter { completion };
    const bool delivered = co_await awaiter;
    cancellation.reset();
    resumer.reset();
    co_return delivered && !token.isCancelled();
}

} // namespace venkal
