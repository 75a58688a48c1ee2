#include "home/history/history_learning_card.h"

namespace venkal {

bool hasDisplayableLearningCard(const ExpressionHistoryEntry& entry, const HistoryLearningCardReader* cards)
{
    if (!cards)
        return false;
    const std::optional<HistoryLearningCardOutcome> outcome = cards->outcome(entry);
    return outcome && outcome->isGenerated && outcome->hasCard && outcome->cardIsDisplayable;
}

} // namespace venkal
