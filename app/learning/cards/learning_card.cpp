#include "app/learning/cards/learning_card.h"

#include "app/learning/cards/learning_card_text.h"

#include <QJsonArray>

#include <algorithm>

namespace venkal {

using learning_card_text::isBlank;

namespace {

JsonResult<LearningCardItem> decodeLegacyItem(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(type, json::readRequired(object, QStringLiteral("type"), path, json::readString));
    VENKAL_JSON_TRY(expression, json::readRequired(object, QStringLiteral("expression"), path, json::readString));
    VENKAL_JSON_TRY(lemma, json::readOptional(object, QStringLiteral("lemma"), path, json::readString));
    VENKAL_JSON_TRY(meaning, json::readOptional(object, QStringLiteral("meaning"), path, json::readString));
    VENKAL_JSON_TRY(note, json::readRequired(object, QStringLiteral("note"), path, json::readString));
    return LearningCardItem { type, expression, lemma, meaning, note };
}

JsonResult<LegacyLearningCard> decodeLegacy(const QJsonObject& object, const QString& path)
{
    VENKAL_JSON_TRY(why, json::readRequired(object, QStringLiteral("why"), path, json::readString));
    VENKAL_JSON_TRY(array, json::readRequired(object, QStringLiteral("items"), path, json::readArray));
    LegacyLearningCard card { why, {} };
    for (qsizetype index = 0; index < array.size(); ++index) {
        VENKAL_JSON_TRY(item, decodeLegacyItem(array.at(index), json::joinPath(path, QStringLiteral("items[%1]").arg(index))));
        card.items.append(std::move(item));
    }
    return card;
}

QJsonObject legacyItemJson(const LearningCardItem& item)
{
    QJsonObject object { { QStringLiteral("type"), item.type }, { QStringLiteral("expression"), item.expression },
        { QStringLiteral("note"), item.note } };
    if (item.lemma)
        object.insert(QStringLiteral("lemma"), *item.lemma);
    if (item.meaning)
        object.insert(QStringLiteral("meaning"), *item.meaning);
    return object;
}

} // namespace

std::optional<QString> LearningCardItem::displayLemma() const
{
    if (!lemma)
        return std::nullopt;
    const QString trimmed = lemma->trimmed();
    if (trimmed.isEmpty() || trimmed == expression)
        return std::nullopt;
    return trimmed;
}

JsonResult<CompactLearningCard> CompactLearningCard::decode(const QJsonObject& object, const QString& path)
{
    VENKAL_JSON_TRY(expression, json::readRequired(object, QStringLiteral("expression"), path, json::readString));
    VENKAL_JSON_TRY(explanation, json::readRequired(object, QStringLiteral("explanation"), path, json::readString));
    return CompactLearningCard { expression, explanation };
}

qsizetype CompactLearningCard::chars() const
{
    return learning_card_text::characters(expression) + learning_card_text::characters(explanation);
}

bool CompactLearningCard::isValid() const
{
    return !isBlank(expression) && !isBlank(explanation) && chars() <= learning_card_text::characterBudget;
}

JsonResult<LearningCard> LearningCard::decode(const QJsonObject& object, const QString& path)
{
    VENKAL_JSON_TRY(format, json::readOr(object, QStringLiteral("format"), path, json::readRawValue<LearningCardFormat>,
                                LearningCardFormat::legacyV1));
    switch (format) {
    case LearningCardFormat::compactV1: {
        VENKAL_JSON_TRY(card, CompactLearningCard::decode(object, path));
        if (!card.isValid())
            return Unexpected { learning_card_text::corrupted(
                json::joinPath(path, QStringLiteral("explanation")), "Invalid compact learning card") };
        return LearningCard(card);
    }
    case LearningCardFormat::selectiveV2: {
        VENKAL_JSON_TRY(card, SelectiveLearningCard::decode(object, path));
        return LearningCard(card);
    }
    case LearningCardFormat::contrastiveV3: {
        VENKAL_JSON_TRY(card, ContrastiveLearningCard::decode(object, path));
        return LearningCard(card);
    }
    case LearningCardFormat::legacyV1:
        break;
    }
    VENKAL_JSON_TRY(card, decodeLegacy(object, path));
    return LearningCard(card);
}

QJsonObject LearningCard::toJson() const
{
    QJsonObject object;
    if (const auto* legacy = as<LegacyLearningCard>()) {
        QJsonArray items;
        for (const LearningCardItem& item : legacy->items)
            items.append(legacyItemJson(item));
        object = QJsonObject { { QStringLiteral("why"), legacy->why }, { QStringLiteral("items"), items } };
    } else if (const auto* compact = as<CompactLearningCard>()) {
        object = QJsonObject { { QStringLiteral("expression"), compact->expression },
            { QStringLiteral("explanation"), compact->explanation } };
    } else if (const auto* selective = as<SelectiveLearningCard>()) {
        object = selective->toJson();
    } else if (const auto* contrastive = as<ContrastiveLearningCard>()) {
        object = contrastive->toJson();
    }
    object.insert(QStringLiteral("format"), rawValue(format()));
    return object;
}

bool LearningCard::isDisplayable() const
{
    if (const auto* legacy = as<LegacyLearningCard>()) {
        return !isBlank(legacy->why) || std::any_of(legacy->items.cbegin(), legacy->items.cend(),
                   [](const LearningCardItem& item) { return !isBlank(item.expression); });
    }
    if (const auto* compact = as<CompactLearningCard>())
        return compact->isValid();
    if (const auto* selective = as<SelectiveLearningCard>())
        return selective->isValid();
    return std::get<ContrastiveLearningCard>(m_payload).isValid();
}

QList<LearningCardItem> LearningCard::items() const
{
    if (const auto* legacy = as<LegacyLearningCard>())
        return legacy->items;
    if (const auto* compact = as<CompactLearningCard>())
        return { LearningCardItem { QStringLiteral("phrase"), compact->expression, std::nullopt, std::nullopt, compact->explanation } };
    QList<LearningCardItem> items;
    if (const auto* selective = as<SelectiveLearningCard>()) {
        for (const SelectiveLearningItem& item : selective->items)
            items.append({ item.type, item.expression, std::nullopt, item.meaning, item.note.value_or(QString()) });
        return items;
    }
    for (const ContrastiveLearningItem& item : std::get<ContrastiveLearningCard>(m_payload).items)
        items.append({ item.type, item.target, std::nullopt, item.contrast, QString() });
    return items;
}

} // namespace venkal
