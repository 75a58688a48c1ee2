#pragma once

#include "app/actions/writing_suggestion.h"

#include <QList>
#include <QString>

namespace venkal {

// A writing check shown in the smart-actions panel. Compared by value, so writing the same
// result again does not reset what the user already did with its suggestions.
struct WritingCheckResult {
    QString officialID;
    QString sourceText;
    // In the order the backend sent them.
    QList<WritingSuggestion> suggestions;
    int droppedCount = 0;

    bool operator==(const WritingCheckResult&) const = default;
};

// The per-suggestion delivery states of the writing check on screen. Shared with the work that
// replaces or copies a suggestion; once invalidated, that work must not report into it any more.
class WritingCheckDelivery {
public:
    void invalidate() { m_invalidated = true; }
    bool isInvalidated() const { return m_invalidated; }

private:
    bool m_invalidated = false;
};

} // namespace venkal
