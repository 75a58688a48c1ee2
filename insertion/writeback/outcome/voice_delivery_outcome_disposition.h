#pragma once

#include <QString>

#include <optional>

namespace venkal {

struct DeliveryOutcome;
struct DeliveryReceipt;

// What the pipeline shows when a delivery ends.
enum class VoiceDeliveryTerminalHUDRoute {
    // the success status HUD
    inputComplete,
    // close the status HUD without a message
    silentDismiss,
    // close the status HUD and offer the result in the insertion-fallback panel
    recoveryPanel,
    // nothing
    none,
};

// The analytics view of a disposition: the fields the "voice_delivery" and
// "output_delivery_completed" events carry.
struct VoiceDeliveryAnalyticsProjection {
    QString deliveryMethod;
    bool deliverySuccess = false;
    std::optional<QString> deliveryConfidence;
    std::optional<QString> deliveryBackup;
    QString outputRoute;
    QString outputStatus;

    bool operator==(const VoiceDeliveryAnalyticsProjection&) const = default;
};

// How a finished delivery is presented, counted and reported. Pure values, any thread.
struct VoiceDeliveryOutcomeDisposition {
    VoiceDeliveryTerminalHUDRoute hudRoute = VoiceDeliveryTerminalHUDRoute::none;
    std::optional<QString> analyticsDeliveryMethod;
    std::optional<bool> deliverySuccess;
    std::optional<QString> deliveryConfidence;
    std::optional<QString> deliveryBackup;
    std::optional<QString> outputDeliveryRoute;
    std::optional<QString> outputDeliveryStatus;
    bool writeIssued = false;
    bool shouldEmitDeliveryCompletion = false;

    // The disposition of an outcome alone.
    static VoiceDeliveryOutcomeDisposition expressionWriteback(const DeliveryOutcome& outcome);
    // The outcome's disposition, routed by what the transport proved: a committed effect that
    // could not be confirmed closes quietly instead of offering the result a second time.
    static VoiceDeliveryOutcomeDisposition unifiedDelivery(const DeliveryReceipt& receipt);
    // The route unifiedDelivery gives a receipt.
    static VoiceDeliveryTerminalHUDRoute receiptRoute(const DeliveryReceipt& receipt);

    // Present only when analytics are to be sent and the four required fields are there.
    std::optional<VoiceDeliveryAnalyticsProjection> analyticsProjection() const;

    bool operator==(const VoiceDeliveryOutcomeDisposition&) const = default;
};

} // namespace venkal
