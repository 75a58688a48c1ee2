#pragma once

#include "insertion/observation/post_writeback_correction_observation_starting.h"

#include <functional>

namespace venkal {

// What the write-back coordinator holds: the hub's start decision and its way to end an
// observation. The handlers hold the hub weakly and do nothing once it is gone.
class AppStateCorrectionObservationStarter final : public PostWritebackCorrectionObservationStarting {
public:
    using StartHandler = std::function<void(const WritePlan&, const DeliveryReceipt&)>;
    using CancelHandler = std::function<void(CorrectionObservationCancellationReason)>;

    AppStateCorrectionObservationStarter(StartHandler startHandler, CancelHandler cancelHandler)
        : m_startHandler(std::move(startHandler))
        , m_cancelHandler(std::move(cancelHandler))
    {
    }

    void start(const WritePlan& plan, const DeliveryReceipt& receipt) override
    {
        if (m_startHandler)
            m_startHandler(plan, receipt);
    }
    void cancel(CorrectionObservationCancellationReason reason) override
    {
        if (m_cancelHandler)
            m_cancelHandler(reason);
    }

private:
    StartHandler m_startHandler;
    CancelHandler m_cancelHandler;
};

} // namespace venkal
