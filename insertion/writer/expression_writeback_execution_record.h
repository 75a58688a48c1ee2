#pragma once

#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "insertion/writeback/outcome/confirmation_evidence.h"
#include "insertion/writeback/outcome/write_plan.h"

#include <QSet>

#include <optional>

namespace venkal {

// What a writer saw of its own attempt, kept per request until the writeback finishes; the
// confirmation turns it into evidence.
struct ExpressionWritebackExecutionRecord {
    WriterResult writerResult;
    std::optional<bool> expectedDeltaObserved;
    bool targetScopedMutationObserved = false;
    std::optional<quint64> positiveEvidenceObservedAtUptimeNanoseconds;
    std::optional<qint64> positiveEvidenceLatencyMilliseconds;
    bool sameTarget = false;
    ConfirmationTargetIdentityResult targetIdentityResult = ConfirmationTargetIdentityResult::mismatched;
    QSet<ConfirmationNegativeSignal> negativeSignals;
    DeliveryClipboardDisposition clipboardDisposition = DeliveryClipboardDisposition::notApplicable;
    std::optional<ExpressionNativePasteDispatchMode> nativePasteDispatchMode;
    std::optional<DeliveryPartialWrite> partialWrite;

    bool operator==(const ExpressionWritebackExecutionRecord&) const = default;
};

// A paste whose clipboard is still to be given back: the user's clipboard, the promise now on
// it, whether the promise counts reads, when the chord's last key went up, and the transport
// lease, released by the settlement.
struct PendingExpressionNativePasteSettlement {
    PasteboardSnapshot snapshot;
    PasteboardPromiseOwnership ownership;
    bool receiptsAvailable = false;
    quint64 postCompletedAtUptimeNanoseconds = 0;
    InputTransportTransactionCoordinator::Lease transportLease;
};

} // namespace venkal
