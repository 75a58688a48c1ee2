#pragma once

#include "insertion/writeback/identity/expression_writeback_deadline.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>

namespace venkal {

// The result-time write's wait for the interactions that happened before its result: it
// polls every 1 ms until every revision up to `revision` is handled, the task is cancelled or
// the deadline's first phase is over, and never fails. GUI thread.
struct HandledInteractionWait {
    // The handled mark (the hub's `handledExpressionWritebackInteractionRevision`).
    std::function<quint64()> handledRevision;
    // Monotonic nanoseconds since boot; MonotonicClock's when none is given.
    std::function<quint64()> uptimeNanoseconds;

    QCoro::Task<void> awaitHandledExpressionWritebackInteractions(
        quint64 revision, ExpressionWritebackDeadline deadline, CancellationToken cancellation) const;
};

} // namespace venkal
