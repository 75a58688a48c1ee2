#include "app/learning/cards/learning_card_history.h"

#include "app/learning/cards/learning_card_text.h"

namespace venkal {

namespace LearningCardHistory {

namespace {

std::optional<LearningCardContext> contextOf(const ExpressionHistoryEntry& entry, const QString& source, const QString& translation)
{
    if (learning_card_text::isBlank(translation))
        return std::nullopt;
    const std::optional<LearningCardOutcome>& stored = entry.learningCard.value();
    return LearningCardContext { source, translation, stored ? stored->explanationLanguageCode : std::nullopt,
        entry.translationTargetLanguage };
}

} // namespace

std::optional<QList<ExpressionHistoryEntry>> attaching(const LearningCardOutcome& outcome, const QUuid& entryID,
    const QList<ExpressionHistoryEntry>& entries, const std::optional<LearningCardTextBasis>& basis)
{
    if (outcome.status != LearningCardStatus::generated || !outcome.card || !outcome.card->isDisplayable())
        return std::nullopt;
    const auto found = std::find_if(
        entries.cbegin(), entries.cend(), [&](const ExpressionHistoryEntry& entry) { return entry.id == entryID; });
    if (found == entries.cend())
        return std::nullopt;
    QList<ExpressionHistoryEntry> updated = entries;
    ExpressionHistoryEntry& entry = updated[found - entries.cbegin()];
    entry.learningCard = outcome;
    const auto nfc = [](const QString& text) { return text.normalized(QString::NormalizationForm_C); };
    const bool sameAsEntry = basis && nfc(basis->source) == nfc(entry.transcript)
        && nfc(basis->translation) == nfc(entry.outputText);
    if (!basis || sameAsEntry)
        entry.learningCardBasis = std::nullopt;
    else
        entry.learningCardBasis = *basis;
    return updated;
}

std::optional<LearningCardContext> learningCardContext(const ExpressionHistoryEntry& entry)
{
    if (const std::optional<LearningCardTextBasis>& stored = entry.learningCardBasis.value())
        return contextOf(entry, stored->source, stored->translation);
    return deliveredTranslationContext(entry);
}

std::optional<LearningCardContext> deliveredTranslationContext(const ExpressionHistoryEntry& entry)
{
    return contextOf(entry, entry.transcript, entry.outputText);
}

bool hasLearningCard(const ExpressionHistoryEntry& entry)
{
    const std::optional<LearningCardOutcome>& stored = entry.learningCard.value();
    return stored && stored->status == LearningCardStatus::generated && stored->card && stored->card->isDisplayable();
}

} // namespace LearningCardHistory

} // namespace venkal
