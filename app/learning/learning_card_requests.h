#pragma once

#include "app/learning/cards/learning_card_outcome.h"
#include "app/learning/translation_learning_cards.h"

#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class TranslationLearningStream;

// The learning-card requests in flight as the hub and the voice pipeline use them, at most one
// per history entry. The learning feature keeps them; a hub without it keeps none, and then no
// card is ever delivered. GUI thread only.
class LearningCardRequests {
public:
    using Ticket = LearningCardTicket;
    using Eligible = std::function<bool(const Ticket&)>;
    using Receive = std::function<void(const LearningCardOutcome&, const Ticket&)>;

    virtual ~LearningCardRequests() = default;

    // Registers a request the caller made with the current configuration generation, dropping
    // an older request of the entry first.
    virtual void storePending(const Ticket& ticket, std::shared_ptr<TranslationLearningStream> stream) = 0;
    // Still the live request of its entry under the current configuration.
    virtual bool isRequestEligible(const Ticket& ticket) const = 0;
    // Waits for the card of a registered, eligible request; `receive` runs only while the
    // ticket is still eligible and `eligible` accepts it.
    virtual void consume(const Ticket& ticket, LearningCardRequest request, Eligible eligible, Receive receive) = 0;
    // Drops the requests of these entries, or every request when none is given (which also
    // starts a new configuration generation).
    virtual void invalidateRequest(const std::optional<QSet<QUuid>>& entryIDs) = 0;
    virtual QUuid configurationGeneration() const = 0;
    virtual QSet<QUuid> pendingEntryIDs() const = 0;
};

} // namespace venkal
