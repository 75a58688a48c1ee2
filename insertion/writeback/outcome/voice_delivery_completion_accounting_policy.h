#pragma once

#include <optional>

namespace venkal {

struct DeliveryReceipt;
enum class VoiceWritebackDeliveryRoute;
enum class ExpressionPolishQualityDeliveryOutcome;

// Whether a finished dictation counts as a successful input and towards the time savings.
struct VoiceDeliveryCompletionAccountingPolicy {
    VoiceDeliveryCompletionAccountingPolicy() = delete;

    // With a receipt: every outcome but a cancellation counts. Without one: a result-time
    // delivery that never produced a receipt does not count; the other routes do.
    static bool shouldRecordSuccessfulInput(const std::optional<DeliveryReceipt>& receipt, VoiceWritebackDeliveryRoute route);
    // With a receipt: only an effect the transport committed or proved consumed. Without one:
    // only the pipeline's confirmed insert.
    static bool savingsDeliveryEligible(const std::optional<DeliveryReceipt>& receipt,
        std::optional<ExpressionPolishQualityDeliveryOutcome> fallbackOutcome);
};

} // namespace venkal
