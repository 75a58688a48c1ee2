#include "dictation/writeback/expression_writeback_terminal_finalizer.h"

#include "insertion/writeback/coordinator/delivery_transport_state.h"
#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWritebackReceipt, "venkal.writeback.receipt")

namespace venkal {

QString terminalHUDRouteName(VoiceDeliveryTerminalHUDRoute route)
{
    switch (route) {
    case VoiceDeliveryTerminalHUDRoute::inputComplete:
        return QStringLiteral("inputComplete");
    case VoiceDeliveryTerminalHUDRoute::silentDismiss:
        return QStringLiteral("silentDismiss");
    case VoiceDeliveryTerminalHUDRoute::recoveryPanel:
        return QStringLiteral("recoveryPanel");
    case VoiceDeliveryTerminalHUDRoute::none:
        break;
    }
    return QStringLiteral("none");
}

QJsonObject terminalReceiptSummary(const DeliveryReceipt& receipt, VoiceDeliveryTerminalHUDRoute route)
{
    // What a receipt says about the delivery, never the text it delivered.
    return QJsonObject { { QStringLiteral("sessionID"), receipt.requestKey.sessionID.toString(QUuid::WithoutBraces) },
        { QStringLiteral("generation"), qint64(receipt.requestKey.generation) },
        { QStringLiteral("outcome"), receipt.outcome.toJson() },
        { QStringLiteral("transportState"), writebackRawValue(receipt.transportState) },
        { QStringLiteral("writeState"), writebackRawValue(receipt.writeState) },
        { QStringLiteral("writeCount"), receipt.writeCount ? QJsonValue(*receipt.writeCount) : QJsonValue() },
        { QStringLiteral("confirmation"), writebackRawValue(receipt.confirmation) },
        { QStringLiteral("clipboardDisposition"), writebackRawValue(receipt.clipboardDisposition) },
        { QStringLiteral("route"), terminalHUDRouteName(route) },
        { QStringLiteral("durationMilliseconds"), receipt.durationMilliseconds } };
}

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
    // One line per finished delivery: the receipt is otherwise invisible outside the process.
    qCInfo(lcWritebackReceipt).noquote()
        << "delivery receipt" << QJsonDocument(terminalReceiptSummary(receipt, route)).toJson(QJsonDocument::Compact);

    const bool written
        = receipt.writeState == DeliveryWriteState::issued || receipt.writeState == DeliveryWriteState::confirmed;
    if (route == VoiceDeliveryTerminalHUDRoute::inputComplete && consumed && consentNotAsked
        && receipt.sourceFlow != ExpressionWritebackInvocationContext::agentMicrophone && written && presentCorrectionConsent)
        presentCorrectionConsent();
}

} // namespace venkal
