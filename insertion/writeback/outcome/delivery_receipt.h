#pragma once

#include "insertion/writeback/outcome/delivery_outcome.h"
#include "insertion/writeback/outcome/delivery_partial_write.h"
#include "insertion/writeback/coordinator/delivery_transport_state.h"
#include "insertion/writeback/identity/expression_writeback_invocation_context.h"
#include "insertion/writeback/target/learning_card_delivery_target.h"
#include "insertion/writeback/coordinator/writeback_diagnostic_record.h"
#include "insertion/writeback/identity/writeback_effect_key.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace venkal {

// The one receipt a delivery attempt ends in; every later caller for the key gets the same.
struct DeliveryReceipt {
    WritebackEffectKey requestKey;
    ExpressionWritebackInvocationContext sourceFlow = ExpressionWritebackInvocationContext::agentMicrophone;
    DeliveryOutcome outcome;
    DeliveryWriteState writeState = DeliveryWriteState::notIssued;
    // 0 or 1; absent when unknown.
    std::optional<int> writeCount;
    DeliveryConfirmation confirmation = DeliveryConfirmation::none;
    // Trimmed bundle identifier of the application that received the text; absent when empty.
    std::optional<QString> destinationAppIdentifier;
    DeliveryClipboardDisposition clipboardDisposition = DeliveryClipboardDisposition::unchanged;
    DeliveryStableReason stableReason;
    DeliveryTransportState transportState = DeliveryTransportState::notStarted;
    WriteObserverActivationState observerActivation;
    QSet<ConfirmationNegativeSignal> confirmationNegativeSignals;
    qint64 durationMilliseconds = 0;
    // The owner may set or clear these two later.
    std::optional<WritebackDiagnosticContext> diagnosticContext;
    std::optional<LearningCardDeliveryTarget> learningCardTarget;
    // Only the start of the text went in (the writer knows how much): the rest is the person's
    // to copy, never written again.
    std::optional<DeliveryPartialWrite> partialWrite;

    // Only a confirmed single write that the transport proved consumed, with no negative signal,
    // into an attributed application counts.
    bool isConfirmedInsertion() const;

    // The outcome and transport state a receipt may carry: never an insertion the transport did
    // not prove, never a rejection or cancellation after an effect.
    static std::pair<DeliveryOutcome, DeliveryTransportState> canonicalTruth(
        const DeliveryOutcome& outcome, DeliveryTransportState transportState);

    bool operator==(const DeliveryReceipt&) const = default;
};

} // namespace venkal
