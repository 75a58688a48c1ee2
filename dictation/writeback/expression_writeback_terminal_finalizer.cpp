#include "dictation/writeback/expression_writeback_terminal_finalizer.h"

namespace venkal {

void ExpressionWritebackTerminalFinalizer::finalize(
    const DeliveryReceipt& receipt, ExpressionWritebackOwnerResult ownerResult, bool consentNotAsked) const
{
    const bool consumed = ownerResult == ExpressionWritebackOwnerResult::consumed;
    VoiceDeliveryTerminalHUDRoute route = VoiceDeliveryTerminalHUDRoute::none;
    if (consumed) {
        if (unifiedDeliveryRoute)
            route = unifiedDeliveryRoute(receipt);
        if (applyHUD)
            applyHUD(route);
    }
    if (recordDiagnostic)
        recordDiagnostic(receipt, route, ownerResult);

    const bool written
        = receipt.writeState == DeliveryWriteState::issued || receipt.writeState == DeliveryWriteState::confirmed;
    if (route == VoiceDeliveryTerminalHUDRoute::inputComplete && consumed && consentNotAsked
        && receipt.sourceFlow != ExpressionWritebackInvocationContext::agentMicrophone && written && presentCorrectionConsent)
        presentCorrectionConsent();
}

} // namespace venkal
