#include "app/learning/cards/learning_card_history.h"

#include "app/learning/cards/learning_card_text.h"

namespace venkal {

JsonResult<LearningCardTextBasis> LearningCardTextBasis::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(source, json::readRequired(object, QStringLiteral("source"), path, json::readString));
    VENKAL_JSON_TRY(translation, json::readRequired(object, QStringLiteral("translation"), path, json::readString));
    return LearningCardTextBasis { source, translation };
}

QJsonObject LearningCardTextBasis::toJson() const
{
    return QJsonObject { { QStringLiteral("source"), source }, { QStringLiteral("translation"), translation } };
}

namespace LearningCardHistory {

namespace {

QString storedText(const ExpressionHistoryEntry& entry, const char* key)
{
    return entry.otherFields.value(QLatin1String(key)).toString();
}

std::optional<LearningCardContext> contextOf(const ExpressionHistoryEntry& entry, const QString& source, const QString& translation)
{
    if (learning_card_text::isBlank(translation))
        return std::nullopt;
    const std::optional<LearningCardOutcome> stored = outcome(entry);
    return LearningCardContext { source, translation, stored ? stored->explanationLanguageCode : std::nullopt,
        entry.translationTargetLanguage() };
}

} // namespace

std::optional<LearningCardOutcome> outcome(const ExpressionHistoryEntry& entry)
{
    const QJsonValue stored = entry.otherFields.value(QLatin1String(outcomeKey));
    if (!stored.isObject())
        return std::nullopt;
    JsonResult<LearningCardOutcome> decoded = LearningCardOutcome::decode(stored.toObject());
    if (!decoded)
        return std::nullopt;
    return std::move(decoded).value();
}

std::optional<LearningCardTextBasis> basis(const ExpressionHistoryEntry& entry)
{
    const QJsonValue stored = entry.otherFields.value(QLatin1String(basisKey));
    if (stored.isUndefined() || stored.isNull())
        return std::nullopt;
    JsonResult<LearningCardTextBasis> decoded = LearningCardTextBasis::decode(stored);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded).value();
}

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
    entry.otherFields.insert(QLatin1String(outcomeKey), outcome.toJson());
    const auto nfc = [](const QString& text) { return text.normalized(QString::NormalizationForm_C); };
    const bool sameAsEntry = basis && nfc(basis->source) == nfc(storedText(entry, "transcript"))
        && nfc(basis->translation) == nfc(storedText(entry, "outputText"));
    if (!basis || sameAsEntry)
        entry.otherFields.remove(QLatin1String(basisKey));
    else
        entry.otherFields.insert(QLatin1String(basisKey), basis->toJson());
    return updated;
}

std::optional<LearningCardContext> learningCardContext(const ExpressionHistoryEntry& entry)
{
    if (const std::optional<LearningCardTextBasis> stored = basis(entry))
        return contextOf(entry, stored->source, stored->translation);
    return deliveredTranslationContext(entry);
}

std::optional<LearningCardContext> deliveredTranslationContext(const ExpressionHistoryEntry& entry)
{
    return contextOf(entry, storedText(entry, "transcript"), storedText(entry, "outputText"));
}

bool hasLearningCard(const ExpressionHistoryEntry& entry)
{
    const std::optional<LearningCardOutcome> stored = outcome(entry);
    return stored && stored->status == LearningCardStatus::generated && stored->card && stored->card->isDisplayable();
}

} // namespace LearningCardHistory

} // namespace venkal
