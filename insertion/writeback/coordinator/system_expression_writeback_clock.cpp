#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"

#include "insertion/writeback/outcome/write_attempt_gate.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace venkal {

QCoro::Task<void> SystemExpressionWritebackClock::sleep(int milliseconds, CancellationToken cancellation)
{
    if (milliseconds <= 0 || cancellation.isCancelled())
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // A cancel ends the wait early: fire the timer now (the callback may run on any thread).
    QPointer<QTimer> guarded(&timer);
    auto registration = cancellation.onCancel([guarded] {
        if (guarded)
            QMetaObject::invokeMethod(guarded, [guarded] { if (guarded) guarded->start(0); }, Qt::QueuedConnection);
    });
    timer.start(std::chrono::milliseconds(milliseconds));
    co_await timer;
}

quint64 SystemExpressionWritebackClock::uptimeNanoseconds() const
{
    return writebackMonotonicUptimeNanoseconds();
}

QDateTime SystemExpressionWritebackClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace venkal
