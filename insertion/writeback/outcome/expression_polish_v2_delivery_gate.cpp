#include "insertion/writeback/outcome/expression_polish_v2_delivery_gate.h"

namespace venkal {

std::optional<ExpressionPolishFinalDeliveryResult> ExpressionPolishV2DeliveryGate::finalizeInsertedText(
    const ExpressionPolishDeliveryFacts& response, const QString& localCandidate,
    const QList<ExpressionPolishLocalEditEvidence>& localEdits, bool localTransformAuthenticated)
{
    // The server's text is authoritative: local edits and their authentication never change
    // which text is released.
    Q_UNUSED(localEdits);
    Q_UNUSED(localTransformAuthenticated);
    if (!response.isDeliveryEligible || response.result.isEmpty())
        return std::nullopt;
    // Canonically equivalent texts (composed or decomposed accents) count as equal.
    const bool same = localCandidate.normalized(QString::NormalizationForm_C)
        == response.result.normalized(QString::NormalizationForm_C);
    return ExpressionPolishFinalDeliveryResult { response.result,
        same ? ExpressionPolishClientLocalEditOutcome::notApplied : ExpressionPolishClientLocalEditOutcome::rolledBackToServerResult };
}

} // namespace venkal
