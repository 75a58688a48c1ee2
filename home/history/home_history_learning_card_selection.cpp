#include "home/history/home_history_learning_card_selection.h"

namespace venkal {

void HomeHistoryLearningCardSelection::reconcile(
    const QList<ExpressionHistoryEntry>& entries, const DisplayableCard& displayable)
{
    if (entryID && !entry(entries, displayable))
        entryID.reset();
}

std::optional<ExpressionHistoryEntry> HomeHistoryLearningCardSelection::entry(
    const QList<ExpressionHistoryEntry>& entries, const DisplayableCard& displayable) const
{
    if (!entryID)
        return std::nullopt;
    for (const ExpressionHistoryEntry& candidate : entries) {
        if (candidate.id == *entryID && displayable && displayable(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace venkal
