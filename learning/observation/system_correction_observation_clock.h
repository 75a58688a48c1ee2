#pragma once

#include "learning/observation/correction_observation_clock.h"

namespace venkal {

// Waits on CLOCK_BOOTTIME, which keeps counting while the machine sleeps, so an observation
// window never outlasts a suspend; the uptime is CLOCK_MONOTONIC. GUI thread.
class SystemCorrectionObservationClock final : public CorrectionObservationClock {
public:
    QCoro::Task<void> sleep(int milliseconds, CancellationToken cancellation) override;
    quint64 uptimeNanoseconds() const override;
};

} // namespace venkal
