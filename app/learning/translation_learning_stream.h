#pragma once

#include "app/learning/learning_card_outcome.h"
#include "app/learning/translation_learning_cards.h"

#include <qcoro/qcorotask.h>

namespace venkal {

// The streaming reader of one translation-with-learning answer. The translation client reads
// the translation through it; the learning-card lifecycle then waits on it for the card. The
// learning feature makes the real stream; the hub only holds it and ends it.
class TranslationLearningStream {
public:
    virtual ~TranslationLearningStream() = default;

    // The card of the answer for the given request. Never fails: a request that failed at the
    // network or at the backend ends with an outcome that says so, and a finished stream
    // answers promptly.
    virtual QCoro::Task<LearningCardOutcome> outcome(LearningCardRequest request) = 0;
    // Ends the transfer as cancelled: wakes a waiter and deletes the upload body. Later calls
    // do nothing.
    virtual void finishWithCancellation() = 0;
};

} // namespace venkal
