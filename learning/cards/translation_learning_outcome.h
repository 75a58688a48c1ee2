#pragma once

#include "app/learning/cards/learning_card_outcome.h"
#include "app/learning/translation_learning_cards.h"

#include <QByteArray>

#include <optional>

namespace venkal {

// How the learning side of a translation's answer ended: a learning record's payload, no
// record (the answer was no stream), or a failure of the stream.
struct TranslationLearningTail {
    std::optional<QByteArray> payload;
    bool failed = false;
};

// The card's outcome for the request from how the answer's learning side ended. Without a
// record: `disabled`; a failed stream, or a record that does not decode or does not fit the
// request: `outcomeUnknown` once the request went out (`cancelled` before). An accepted record
// has its server timings logged, keeps a failure reason only when it failed, and carries the
// request's two ids. Never fails.
LearningCardOutcome translationLearningOutcome(
    const TranslationLearningTail& tail, bool started, const LearningCardRequest& request);

} // namespace venkal
