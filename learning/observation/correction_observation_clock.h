#pragma once

#include "platform/system/tasks/cancellation_token.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

namespace venkal {

// The observation's sense of time: its waits and the uptime its windows are measured on.
class CorrectionObservationClock {
public:
    virtual ~CorrectionObservationClock() = default;
    // Waits that long (a negative value as 0) and never fails; a cancellation ends the wait
    // early, without an error.
    virtual QCoro::Task<void> sleep(int milliseconds, CancellationToken cancellation) = 0;
    // The system uptime in nanoseconds.
    virtual quint64 uptimeNanoseconds() const = 0;
};

} // namespace venkal
