#pragma once

#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "insertion/writeback/identity/expression_writeback_deadline.h"
#include "insertion/writeback/identity/expression_writeback_destination_intent.h"
#include "insertion/writeback/identity/expression_writeback_invocation_context.h"
#include "insertion/writeback/identity/expression_writeback_physical_input_snapshot.h"
#include "insertion/writeback/identity/writeback_effect_key.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

// The selection a result is to replace; owned by focus capture, carried unchanged from the
// request into the write plan.
struct VoiceSelectionReplacementIntent;

// One finished dictation result to write into the focused field of another application.
struct ExpressionWritebackRequest {
    QUuid sessionID;
    quint64 lifecycleGeneration = 0;
    QString resultText;
    QDateTime resultReadyAt;
    ExpressionWritebackInvocationContext invocationContext = ExpressionWritebackInvocationContext::agentMicrophone;
    // Shared and immutable; two requests compare equal when they share the same intent.
    std::shared_ptr<const VoiceSelectionReplacementIntent> selectionReplacementIntent;
    std::optional<ExpressionWritebackDestinationIntent> destinationIntent;
    // When true a resolved target is refused unless the destination intent permits it.
    bool requiresDestinationIntent = false;
    std::optional<quint64> resultReadyInteractionRevision;
    std::optional<ExpressionWritebackPhysicalInputSnapshot> resultReadyPhysicalInputSnapshot;
    bool correctionObservationAuthorizedAtWriteStart = false;
    std::optional<ExpressionWritebackDeadline> deliveryDeadline;
    // Decided before delivery: the coordinator does not try to write when it is present.
    std::optional<DeliveryTargetRejection> preflightRejection;
    // Kept by the effect ledger with the write until the caller claims it (see
    // WritebackEffectFacts::keptRecord); empty: nothing kept.
    QJsonObject keptRecord;

    WritebackEffectKey effectKey() const { return { sessionID, lifecycleGeneration }; }

    bool operator==(const ExpressionWritebackRequest&) const = default;
};

} // namespace venkal
