#pragma once

#include "app/assistants/history/expression_history_entry.h"

#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

// Which entry's learning card the History list has open. A selection stays valid only while
// it names an entry with a displayable card; the card sheet closes as soon as it does not.
struct HomeHistoryLearningCardSelection {
    // The test of a displayable learning card the list applies.
    using DisplayableCard = std::function<bool(const ExpressionHistoryEntry&)>;

    std::optional<QUuid> entryID;

    // Clears the selection unless it still names an entry of `entries` with a displayable card.
    void reconcile(const QList<ExpressionHistoryEntry>& entries, const DisplayableCard& displayable);
    // The first entry with the selected identifier and a displayable card.
    std::optional<ExpressionHistoryEntry> entry(
        const QList<ExpressionHistoryEntry>& entries, const DisplayableCard& displayable) const;

    bool operator==(const HomeHistoryLearningCardSelection&) const = default;
};

} // namespace venkal
