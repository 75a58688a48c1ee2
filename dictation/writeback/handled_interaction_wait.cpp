#include "dictation/writeback/handled_interaction_wait.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <ctime>

namespace venkal {

quint64 HandledInteractionWait::monotonicUptimeNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1'000'000'000ull + quint64(now.tv_nsec);
}

QCoro::Task<void> HandledInteractionWait::awaitHandledExpressionWritebackInteractions(
    quint64 revision, ExpressionWritebackDeadline deadline, CancellationToken cancellation) const
{
    // Copies: the task may outlive the object that started it.
    const auto handled = handledRevision;
    const auto uptime = uptimeNanoseconds ? uptimeNanoseconds : &HandledInteractionWait::monotonicUptimeNanoseconds;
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
