#include "insertion/writeback/outcome/voice_delivery_outcome_disposition.h"

#include "insertion/writeback/outcome/delivery_receipt.h"

namespace venkal {

namespace {

VoiceDeliveryOutcomeDisposition dispositionAttempt(VoiceDeliveryTerminalHUDRoute route, const char* method,
    bool success, std::optional<QString> confidence, std::optional<QString> backup, const char* outputRoute,
    const char* outputStatus, bool writeIssued)
{
    VoiceDeliveryOutcomeDisposition disposition;
    disposition.hudRoute = route;
    disposition.analyticsDeliveryMethod = QString::fromLatin1(method);
    disposition.deliverySuccess = success;
    disposition.deliveryConfidence = std::move(confidence);
    disposition.deliveryBackup = std::move(backup);
    disposition.outputDeliveryRoute = QString::fromLatin1(outputRoute);
    disposition.outputDeliveryStatus = QString::fromLatin1(outputStatus);
    disposition.writeIssued = writeIssued;
    disposition.shouldEmitDeliveryCompletion = true;
    return disposition;
}

} // namespace

VoiceDeliveryOutcomeDisposition VoiceDeliveryOutcomeDisposition::expressionWriteback(const DeliveryOutcome& outcome)
{
    using Route = VoiceDeliveryTerminalHUDRoute;
    switch (outcome.kind) {
    case DeliveryOutcome::Kind::insertedStrong:
        return dispositionAttempt(Route::inputComplete, "auto_insert", true, QStringLiteral("strong"), std::nullopt,
            "insert", "succeeded", true);
    case DeliveryOutcome::Kind::insertedSoft:
        return dispositionAttempt(Route::inputComplete, "likely_insert", true, QStringLiteral("soft"), std::nullopt,
            "insert", "succeeded", true);
    case DeliveryOutcome::Kind::writeUnverified:
        return dispositionAttempt(Route::silentDismiss, "insert_attempt", false, QStringLiteral("unverified"),
            std::nullopt, "insert_attempt", "unverified", true);
    case DeliveryOutcome::Kind::outcomeUnknown:
        return dispositionAttempt(Route::recoveryPanel, "insert_attempt", false, QStringLiteral("unverified"),
            std::nullopt, "insert_attempt", "unverified", true);
    case DeliveryOutcome::Kind::manualCopyReady:
        return dispositionAttempt(Route::recoveryPanel, "manual_copy_hud", false, std::nullopt,
            QStringLiteral("user_initiated_copy"), "fallback_panel", "ready", false);
    case DeliveryOutcome::Kind::canceledIgnored:
        break;
    }
    return VoiceDeliveryOutcomeDisposition {};
}

VoiceDeliveryTerminalHUDRoute VoiceDeliveryOutcomeDisposition::receiptRoute(const DeliveryReceipt& receipt)
{
    using Route = VoiceDeliveryTerminalHUDRoute;
    if (receipt.outcome.kind == DeliveryOutcome::Kind::canceledIgnored)
        return Route::none;
    switch (receipt.transportState) {
    case DeliveryTransportState::notStarted: return Route::none;
    case DeliveryTransportState::rejectedBeforeEffect: return Route::recoveryPanel;
    case DeliveryTransportState::effectCommitted: return Route::silentDismiss;
    case DeliveryTransportState::effectProvenConsumed: return Route::inputComplete;
    case DeliveryTransportState::effectCommitProvenanceUnknown: return Route::recoveryPanel;
    }
    return Route::none;
}

VoiceDeliveryOutcomeDisposition VoiceDeliveryOutcomeDisposition::unifiedDelivery(const DeliveryReceipt& receipt)
{
    VoiceDeliveryOutcomeDisposition disposition = expressionWriteback(receipt.outcome);
    disposition.hudRoute = receiptRoute(receipt);
    return disposition;
}

std::optional<VoiceDeliveryAnalyticsProjection> VoiceDeliveryOutcomeDisposition::analyticsProjection() const
{
    if (!shouldEmitDeliveryCompletion || !analyticsDeliveryMethod || !deliverySuccess || !outputDeliveryRoute
        || !outputDeliveryStatus)
        return std::nullopt;
    return VoiceDeliveryAnalyticsProjection { *analyticsDeliveryMethod, *deliverySuccess, deliveryConfidence,
        deliveryBackup, *outputDeliveryRoute, *outputDeliveryStatus };
}

} // namespace venkal
