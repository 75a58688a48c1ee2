#include "dictation/writeback/handled_interaction_wait.h"

#include "platform/system/time/monotonic_clock.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace venkal {

QCoro::Task<void> HandledInteractionWait::awaitHandledExpressionWritebackInteractions(
    quint64 revision, ExpressionWritebackDeadline deadline, CancellationToken cancellation) const
{
    // Copies: the task may outlive the object that started it.
    const auto handled = handledRevision;
    const auto uptime = uptimeNanoseconds ? uptimeNanoseconds : &MonotonicClock::uptimeNanoseconds;
    const quint64 limit = deadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::targetAcquisition);
    for (;;) {
        if (handled() >= revision)
            co_return;
        if (cancellation.isCancelled())
            co_return;
        if (uptime() >= limit)
            co_return;
        QTimer pause;
        pause.setSingleShot(true);
        pause.setTimerType(Qt::PreciseTimer);
        pause.start(std::chrono::milliseconds(1));
        co_await pause;
        if (cancellation.isCancelled())
            co_return;
    }
}

} // namespace venkal
