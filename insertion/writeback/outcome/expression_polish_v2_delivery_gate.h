#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// Where a local edit of the polished text came from.
enum class ExpressionPolishLocalEditSource { personalDictionary };

struct ExpressionPolishLocalEditEvidence {
    ExpressionPolishLocalEditSource source = ExpressionPolishLocalEditSource::personalDictionary;
    QString before;
    QString after;
    int replacements = 0;

    bool operator==(const ExpressionPolishLocalEditEvidence&) const = default;
};

// What became of the client's local edits; the raw value is an analytics parameter.
enum class ExpressionPolishClientLocalEditOutcome { notApplied, accepted, rolledBackToServerResult, withheld };
template <> struct WritebackRawValues<ExpressionPolishClientLocalEditOutcome> {
    static constexpr std::array<const char*, 4> names { "not_applied", "accepted", "rolled_back_to_server_result", "withheld" };
};

struct ExpressionPolishFinalDeliveryResult {
    QString finalText;
    ExpressionPolishClientLocalEditOutcome clientLocalEditOutcome = ExpressionPolishClientLocalEditOutcome::notApplied;

    bool operator==(const ExpressionPolishFinalDeliveryResult&) const = default;
};

// The two facts of a polish response the gate reads: the polished text and whether the
// response may be inserted unchanged. The pipeline fills them from the decoded response.
struct ExpressionPolishDeliveryFacts {
    QString result;
    bool isDeliveryEligible = false;
};

// Decides which text of an AI dictation is inserted at all: the server's polished text, and
// only when the response is eligible. Pure; any thread.
namespace ExpressionPolishV2DeliveryGate {

std::optional<ExpressionPolishFinalDeliveryResult> finalizeInsertedText(const ExpressionPolishDeliveryFacts& response,
    const QString& localCandidate, const QList<ExpressionPolishLocalEditEvidence>& localEdits, bool localTransformAuthenticated);

} // namespace ExpressionPolishV2DeliveryGate

} // namespace venkal
