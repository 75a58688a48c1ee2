#include "home/history/history_learning_card.h"

#include "app/learning/cards/learning_card_history.h"

namespace venkal {

bool hasDisplayableLearningCard(const ExpressionHistoryEntry& entry, const HistoryLearningCardReader* cards)
{
    if (!cards)
        return false;
    const std::optional<HistoryLearningCardOutcome> outcome = cards->outcome(entry);
    return outcome && outcome->isGenerated && outcome->hasCard && outcome->cardIsDisplayable;
}

namespace {

class StoredLearningCardReader final : public HistoryLearningCardReader {
public:
    std::optional<HistoryLearningCardOutcome> outcome(const ExpressionHistoryEntry& entry) const override
    {
        const std::optional<LearningCardOutcome>& stored = entry.learningCard.value();
        if (!stored)
            return std::nullopt;
        HistoryLearningCardOutcome read;
        read.isGenerated = stored->status == LearningCardStatus::generated;
        read.hasCard = stored->card.has_value();
        read.cardIsDisplayable = stored->card && stored->card->isDisplayable();
        return read;
    }
};

} // namespace

const HistoryLearningCardReader& storedLearningCardReader()
{
    static const StoredLearningCardReader reader;
    return reader;
}

} // namespace venkal
