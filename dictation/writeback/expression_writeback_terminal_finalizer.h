#pragma once

#include "insertion/writeback/coordinator/expression_writeback_finalization_registry.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/voice_delivery_outcome_disposition.h"

#include <functional>

class QJsonObject;

namespace venkal {

// The camel-case name of a route, as the receipt line names it.
QString terminalHUDRouteName(VoiceDeliveryTerminalHUDRoute route);
// The receipt and the route its owner chose as one JSON object (no delivered text): what the
// finalizer logs under "venkal.writeback.receipt" for every finished delivery.
QJsonObject terminalReceiptSummary(const DeliveryReceipt& receipt, VoiceDeliveryTerminalHUDRoute route);

using ExpressionWritebackFinalizationRegistry = BasicExpressionWritebackFinalizationRegistry<DeliveryReceipt>;
using ExpressionWritebackOwnerResult = ExpressionWritebackFinalizationRegistry::OwnerResult;

// The user-visible end of one finished delivery, in a fixed order: the terminal HUD (only for
// the owner that consumed the foreground authority), the diagnostic record (always), and the
// correction-learning consent question (only at a clean first opportunity). Made per delivery
// by its owner.
class ExpressionWritebackTerminalFinalizer {
public:
    std::function<void(VoiceDeliveryTerminalHUDRoute)> applyHUD;
    std::function<void(const DeliveryReceipt&, VoiceDeliveryTerminalHUDRoute, ExpressionWritebackOwnerResult)>
        recordDiagnostic;
    std::function<void()> presentCorrectionConsent;
    // The HUD route the unified delivery's disposition gives the receipt.
    std::function<VoiceDeliveryTerminalHUDRoute(const DeliveryReceipt&)> unifiedDeliveryRoute;

    // `consentNotAsked`: the user has not yet answered whether corrections may be learned.
    void finalize(const DeliveryReceipt& receipt, ExpressionWritebackOwnerResult ownerResult, bool consentNotAsked) const;

    // Whether the delivery went where it was meant to, far enough to ask about learning from
    // the user's corrections there: a write of an input-complete delivery, or one paste of a
    // dictation issued into the planned field that nothing proved nor disproved.
    static bool askingOpportunity(const DeliveryReceipt& receipt, VoiceDeliveryTerminalHUDRoute route);
};

} // namespace venkal
