#pragma once

#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/coordinator/expression_writeback_delivery_trace.h"

#include <functional>

namespace venkal {

// The text of an application profile for the diagnostic record; absent reads "unavailable".
using WritebackApplicationProfileText = std::function<QString(WritebackApplicationProfile)>;

// Builds the diagnostic record of a finished attempt from its receipt and trace.
WritebackDiagnosticContext buildWritebackDiagnosticContext(const DeliveryReceipt& receipt,
    const ExpressionWritebackDeliveryTrace& trace, WriteEffectCommitState effectCommitState, const QDateTime& recordedAt,
    quint64 nowUptimeNanoseconds, const WritebackApplicationProfileText& profileText = {});

// Stage, reason, terminal route and confirmation result of an outcome.
struct WritebackDiagnosticVerdict {
    QString stage;
    QString reason;
    QString terminalRoute;
    std::optional<QString> confirmationResult;

    bool operator==(const WritebackDiagnosticVerdict&) const = default;
};
WritebackDiagnosticVerdict writebackDiagnosticVerdict(const DeliveryOutcome& outcome, std::optional<UnknownOutcomeOrigin> origin);

} // namespace venkal
