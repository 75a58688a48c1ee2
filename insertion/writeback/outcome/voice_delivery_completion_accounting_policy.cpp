#include "insertion/writeback/outcome/voice_delivery_completion_accounting_policy.h"

#include "insertion/writeback/outcome/delivery_receipt.h"

namespace venkal {

namespace {

// The routes and the pipeline's quality outcomes are declared by their owners; only these
// positions are read here.
constexpr int kAccountingUnifiedResultTimeRoute = 1;
constexpr int kAccountingConfirmedInsertOutcome = 0;

} // namespace

bool VoiceDeliveryCompletionAccountingPolicy::shouldRecordSuccessfulInput(
    const std::optional<DeliveryReceipt>& receipt, VoiceWritebackDeliveryRoute route)
{
    if (receipt)
        return receipt->outcome.kind != DeliveryOutcome::Kind::canceledIgnored;
    return static_cast<int>(route) != kAccountingUnifiedResultTimeRoute;
}

bool VoiceDeliveryCompletionAccountingPolicy::savingsDeliveryEligible(
    const std::optional<DeliveryReceipt>& receipt, std::optional<ExpressionPolishQualityDeliveryOutcome> fallbackOutcome)
{
    if (receipt)
        return receipt->transportState == DeliveryTransportState::effectCommitted
            || receipt->transportState == DeliveryTransportState::effectProvenConsumed;
    return fallbackOutcome && static_cast<int>(*fallbackOutcome) == kAccountingConfirmedInsertOutcome;
}

} // namespace venkal
