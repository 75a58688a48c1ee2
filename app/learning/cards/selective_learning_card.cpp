#include "app/learning/cards/selective_learning_card.h"

#include "app/learning/cards/learning_card_text.h"

#include <QJsonArray>

#include <algorithm>

namespace venkal {

using learning_card_text::corrupted;
using learning_card_text::isBlank;

namespace {

const QSet<QString>& itemKeys()
{
    static const QSet<QString> keys { QStringLiteral("type"), QStringLiteral("expression"), QStringLiteral("meaning"),
        QStringLiteral("note"), QStringLiteral("part_of_speech") };
    return keys;
}

QJsonValue textOrNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

JsonResult<SelectiveLearningItem> SelectiveLearningItem::decode(const QJsonObject& object, const QString& path)
{
    if (learning_card_text::keys(object) != itemKeys())
        return Unexpected { corrupted(path, "Invalid selective item keys") };
    VENKAL_JSON_TRY(type, json::readRequired(object, QStringLiteral("type"), path, json::readString));
    VENKAL_JSON_TRY(expression, json::readRequired(object, QStringLiteral("expression"), path, json::readString));
    VENKAL_JSON_TRY(meaning, json::readRequired(object, QStringLiteral("meaning"), path, json::readString));
    VENKAL_JSON_TRY(note, json::readOptional(object, QStringLiteral("note"), path, json::readString));
    VENKAL_JSON_TRY(partOfSpeech, json::readOptional(object, QStringLiteral("part_of_speech"), path, json::readString));
    const bool knownType = type == QLatin1String("word") || type == QLatin1String("phrase") || type == QLatin1String("grammar");
    const bool isWord = type == QLatin1String("word");
    const bool partOfSpeechFits = partOfSpeech ? (!isBlank(*partOfSpeech) && isWord) : !isWord;
    if (!knownType || isBlank(expression) || isBlank(meaning) || (note && isBlank(*note)) || !partOfSpeechFits)
        return Unexpected { corrupted(path, "Invalid selective item") };
    return SelectiveLearningItem { type, expression, meaning, note, partOfSpeech };
}

QJsonObject SelectiveLearningItem::toJson() const
{
    return QJsonObject { { QStringLiteral("type"), type }, { QStringLiteral("expression"), expression },
        { QStringLiteral("meaning"), meaning }, { QStringLiteral("note"), textOrNull(note) },
        { QStringLiteral("part_of_speech"), textOrNull(partOfSpeech) } };
}

JsonResult<SelectiveLearningCard> SelectiveLearningCard::decode(const QJsonObject& object, const QString& path)
{
    return learning_card_text::decodeItemsCard<SelectiveLearningCard, SelectiveLearningItem>(
        object, path, "selective_v2", { "Invalid selective card keys", "Mismatched selective format", "Invalid selective card" });
}

QJsonObject SelectiveLearningCard::toJson() const
{
    QJsonArray array;
    for (const SelectiveLearningItem& item : items)
        array.append(item.toJson());
    return QJsonObject { { QStringLiteral("items"), array } };
}

qsizetype SelectiveLearningCard::chars() const
{
    qsizetype total = 0;
    for (const SelectiveLearningItem& item : items) {
        total += learning_card_text::characters(item.expression) + learning_card_text::characters(item.meaning)
            + learning_card_text::characters(item.note.value_or(QString()))
            + learning_card_text::characters(item.partOfSpeech.value_or(QString()));
    }
    return total;
}

bool SelectiveLearningCard::isValid() const
{
    if (items.isEmpty() || items.size() > 3 || chars() > learning_card_text::characterBudget)
        return false;
    const auto count = [&](const char* type) {
        return std::count_if(items.cbegin(), items.cend(),
            [&](const SelectiveLearningItem& item) { return item.type == QLatin1String(type); });
    };
    if (count("word") > 2 || count("phrase") > 2 || count("grammar") > 1)
        return false;
    QStringList texts;
    for (const SelectiveLearningItem& item : items)
        texts.append(item.expression);
    return learning_card_text::allDistinct(texts);
}

} // namespace venkal
