#pragma once

#include "app/assistants/expression_history_entry.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "app/settings/translation_target_language.h"
#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The texts a card was asked for, kept on its entry when they differ from the entry's own.
struct LearningCardTextBasis {
    QString source;
    QString translation;

    // "source" and "translation", both required strings; other keys ignored.
    static JsonResult<LearningCardTextBasis> decode(const QJsonValue& value, const QString& path = QString());
    QJsonObject toJson() const;
    bool operator==(const LearningCardTextBasis&) const = default;
};

// The text pair shown with a card.
struct LearningCardContext {
    QString source;
    QString translation;
    std::optional<QString> sourceLanguageCode;
    std::optional<TranslationTargetLanguage> targetLanguage;

    bool operator==(const LearningCardContext&) const = default;
};

// A history entry's learning card as the learning cards read it. The entry keeps its stored
// values as they are; a stored card that no longer decodes reads as no card here.
namespace LearningCardHistory {

// The entry keys of the stored outcome and basis.
inline constexpr const char* outcomeKey = "learningCard";
inline constexpr const char* basisKey = "learningCardBasis";

std::optional<LearningCardOutcome> outcome(const ExpressionHistoryEntry& entry);
std::optional<LearningCardTextBasis> basis(const ExpressionHistoryEntry& entry);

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
