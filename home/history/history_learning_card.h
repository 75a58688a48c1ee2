#pragma once

#include "app/assistants/history/expression_history_entry.h"

#include <optional>

namespace venkal {

// What History needs to know of an entry's learning-card outcome.
struct HistoryLearningCardOutcome {
    // The outcome's status is `generated`, the only one whose card History shows.
    bool isGenerated = false;
    // The outcome carries a card.
    bool hasCard = false;
    // The card has content to show (each card format by its own rules).
    bool cardIsDisplayable = false;

    bool operator==(const HistoryLearningCardOutcome&) const = default;
};

// Reads the learning-card outcome stored with a history entry. The learning cards provide
// it; a list given none shows no card at all.
class HistoryLearningCardReader {
public:
    virtual ~HistoryLearningCardReader() = default;
    // None when the entry has no outcome.
    virtual std::optional<HistoryLearningCardOutcome> outcome(const ExpressionHistoryEntry& entry) const = 0;
};

// The one test of a displayable learning card that the learning-cards sub-tab, the card
// toggle of a row and the card sheet share: an outcome with status `generated` that carries
// a displayable card. Always false without a reader.
bool hasDisplayableLearningCard(const ExpressionHistoryEntry& entry, const HistoryLearningCardReader* cards);

// The reader of the outcome each entry stores: an outcome that no longer decodes reads as
// none. One instance for the process; stateless.
const HistoryLearningCardReader& storedLearningCardReader();

} // namespace venkal
