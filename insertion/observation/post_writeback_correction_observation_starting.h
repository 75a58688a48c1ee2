#pragma once

#include "insertion/observation/correction_observation_cancellation_reason.h"

namespace venkal {

struct DeliveryReceipt;
struct WritePlan;

// Correction learning's part of a confirmed write: starts observing the user's corrections of
// the written segment, and ends a running observation.
class PostWritebackCorrectionObservationStarting {
public:
    virtual ~PostWritebackCorrectionObservationStarting() = default;
    virtual void start(const WritePlan& plan, const DeliveryReceipt& receipt) = 0;
    virtual void cancel(CorrectionObservationCancellationReason reason) = 0;
};

} // namespace venkal
