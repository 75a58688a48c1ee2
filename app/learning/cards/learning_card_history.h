#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "app/learning/cards/learning_card_text_basis.h"
#include "app/settings/translation_target_language.h"
#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The text pair shown with a card.
struct LearningCardContext {
    QString source;
    QString translation;
    std::optional<QString> sourceLanguageCode;
    std::optional<TranslationTargetLanguage> targetLanguage;

    bool operator==(const LearningCardContext&) const = default;
};

// The learning card questions of a history entry (its card and basis are the entry's members).
namespace LearningCardHistory {

// The list with the generated, displayable card's outcome on the first entry of that id, and
// the basis when it says something the entry's own texts do not (under canonical
// equivalence); nothing when there is nothing to attach.
std::optional<QList<ExpressionHistoryEntry>> attaching(const LearningCardOutcome& outcome, const QUuid& entryID,
    const QList<ExpressionHistoryEntry>& entries, const std::optional<LearningCardTextBasis>& basis);

// The texts the entry's card explains (its basis, else its own), the card's explanation code
// and the target language; nothing for a blank translation.
std::optional<LearningCardContext> learningCardContext(const ExpressionHistoryEntry& entry);
// The same with the entry's own spoken and delivered texts, whatever basis is stored.
std::optional<LearningCardContext> deliveredTranslationContext(const ExpressionHistoryEntry& entry);
// A generated outcome with a displayable card.
bool hasLearningCard(const ExpressionHistoryEntry& entry);

} // namespace LearningCardHistory

} // namespace venkal
