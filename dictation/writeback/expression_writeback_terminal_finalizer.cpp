#include "dictation/writeback/expression_writeback_terminal_finalizer.h"

#include "insertion/writeback/coordinator/delivery_transport_state.h"
#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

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

    if (consumed && consentNotAsked && receipt.sourceFlow != ExpressionWritebackInvocationContext::agentMicrophone
        && askingOpportunity(receipt, route) && presentCorrectionConsent)
        presentCorrectionConsent();
}

bool ExpressionWritebackTerminalFinalizer::askingOpportunity(const DeliveryReceipt& receipt, VoiceDeliveryTerminalHUDRoute route)
{
    const bool written
        = receipt.writeState == DeliveryWriteState::issued || receipt.writeState == DeliveryWriteState::confirmed;
    if (route == VoiceDeliveryTerminalHUDRoute::inputComplete)
        return written;
    // A paste into an application that offers no read-back of its own is proven only by the
    // passive witness, and the witness is armed only once learning is on: asking after proven
    // writes alone would never ask its user. Such a paste of a dictation counts when it was
    // issued once into the field it was planned for and nothing seen while confirming speaks of
    // it going elsewhere; only that no observer could look is allowed. A translation's does not:
    // the question would hold its learning card back, and the user's dictations ask soon enough.
    static const QSet<ConfirmationNegativeSignal> onlyUnobserved { ConfirmationNegativeSignal::observerUnavailable,
        ConfirmationNegativeSignal::accessibilityUnavailable };
    // A write of which only the start went in shows the rest to copy: a question over it would
    // take that offer off the screen.
    return route == VoiceDeliveryTerminalHUDRoute::silentDismiss && !receipt.partialWrite
        && receipt.sourceFlow == ExpressionWritebackInvocationContext::builtInExpressionPolishMicrophone
        && receipt.outcome.kind == DeliveryOutcome::Kind::writeUnverified
        && receipt.transportState == DeliveryTransportState::effectCommitted && receipt.writeState == DeliveryWriteState::issued
        && receipt.writeCount == 1 && onlyUnobserved.contains(receipt.confirmationNegativeSignals);
}

} // namespace venkal
