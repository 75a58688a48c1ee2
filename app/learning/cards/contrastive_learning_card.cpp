#include "app/learning/cards/contrastive_learning_card.h"

#include "app/learning/cards/learning_card_text.h"

#include <QJsonArray>

#include <algorithm>

namespace venkal {

using learning_card_text::corrupted;
using learning_card_text::isBlank;

namespace {

QSet<QString> keySet(std::initializer_list<const char*> names)
{
    QSet<QString> keys;
    for (const char* name : names)
        keys.insert(QString::fromLatin1(name));
    return keys;
}

// A value under an optional key that must be an object, read by `decode`.
template <class T>
JsonResult<std::optional<T>> readOptionalObject(const QJsonObject& object, const QString& key, const QString& path)
{
    return json::readOptional(object, key, path, [](const QJsonValue& value, const QString& at) -> JsonResult<T> {
        VENKAL_JSON_TRY(nested, json::readObject(value, at));
        return T::decode(nested, at);
    });
}

JsonResult<QList<ContrastivePatternSegment>> readPattern(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(array, json::readArray(value, path));
    QList<ContrastivePatternSegment> segments;
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QString at = QStringLiteral("%1[%2]").arg(path).arg(index);
        VENKAL_JSON_TRY(object, json::readObject(array.at(index), at));
        VENKAL_JSON_TRY(segment, ContrastivePatternSegment::decode(object, at));
        segments.append(std::move(segment));
    }
    return segments;
}

bool patternFits(const QList<ContrastivePatternSegment>& pattern)
{
    const bool hasSlot = std::any_of(pattern.cbegin(), pattern.cend(),
        [](const ContrastivePatternSegment& segment) { return segment.kind == QLatin1String("slot"); });
    const bool hasFixed = std::any_of(pattern.cbegin(), pattern.cend(),
        [](const ContrastivePatternSegment& segment) { return segment.kind != QLatin1String("slot"); });
    return pattern.size() >= 2 && hasSlot && hasFixed;
}

} // namespace

JsonResult<ContrastivePatternSegment> ContrastivePatternSegment::decode(const QJsonObject& object, const QString& path)
{
    if (learning_card_text::keys(object) != keySet({ "kind", "text" }))
        return Unexpected { corrupted(path, "Invalid pattern segment keys") };
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("kind"), path, json::readString));
    VENKAL_JSON_TRY(text, json::readRequired(object, QStringLiteral("text"), path, json::readString));
    if ((kind != QLatin1String("fixed") && kind != QLatin1String("slot")) || isBlank(text))
        return Unexpected { corrupted(path, "Invalid pattern segment") };
    return ContrastivePatternSegment { kind, text };
}

QJsonObject ContrastivePatternSegment::toJson() const
{
    return QJsonObject { { QStringLiteral("kind"), kind }, { QStringLiteral("text"), text } };
}

JsonResult<ContrastiveRegisterAlternative> ContrastiveRegisterAlternative::decode(
    const QJsonObject& object, const QString& path)
{
    if (learning_card_text::keys(object) != keySet({ "label", "text" }))
        return Unexpected { corrupted(path, "Invalid register keys") };
    VENKAL_JSON_TRY(label, json::readRequired(object, QStringLiteral("label"), path, json::readString));
    VENKAL_JSON_TRY(text, json::readRequired(object, QStringLiteral("text"), path, json::readString));
    if (isBlank(label) || isBlank(text))
        return Unexpected { corrupted(path, "Invalid register alternative") };
    return ContrastiveRegisterAlternative { label, text };
}

QJsonObject ContrastiveRegisterAlternative::toJson() const
{
    return QJsonObject { { QStringLiteral("label"), label }, { QStringLiteral("text"), text } };
}

JsonResult<ContrastiveLearningItem> ContrastiveLearningItem::decode(const QJsonObject& object, const QString& path)
{
    if (learning_card_text::keys(object)
        != keySet({ "type", "target", "source", "contrast", "pattern", "register_alt", "part_of_speech" }))
        return Unexpected { corrupted(path, "Invalid contrastive item keys") };
    ContrastiveLearningItem item;
    VENKAL_JSON_TRY(type, json::readRequired(object, QStringLiteral("type"), path, json::readString));
    VENKAL_JSON_TRY(target, json::readRequired(object, QStringLiteral("target"), path, json::readString));
    VENKAL_JSON_TRY(source, json::readRequired(object, QStringLiteral("source"), path, json::readString));
    VENKAL_JSON_TRY(contrast, json::readRequired(object, QStringLiteral("contrast"), path, json::readString));
    VENKAL_JSON_TRY(pattern, json::readOptional(object, QStringLiteral("pattern"), path, readPattern));
    VENKAL_JSON_TRY(registerAlternative,
        readOptionalObject<ContrastiveRegisterAlternative>(object, QStringLiteral("register_alt"), path));
    VENKAL_JSON_TRY(partOfSpeech, json::readOptional(object, QStringLiteral("part_of_speech"), path, json::readString));
    const bool knownType = type == QLatin1String("expression") || type == QLatin1String("structure")
        || type == QLatin1String("word");
    const bool isWord = type == QLatin1String("word");
    const bool partOfSpeechFits = partOfSpeech ? (!isBlank(*partOfSpeech) && isWord) : !isWord;
    if ((pattern && !patternFits(*pattern)) || !knownType || isBlank(target) || isBlank(source) || isBlank(contrast)
        || !partOfSpeechFits)
        return Unexpected { corrupted(path, "Invalid contrastive item") };
    return ContrastiveLearningItem { type, target, source, contrast, pattern, registerAlternative, partOfSpeech };
}

QJsonObject ContrastiveLearningItem::toJson() const
{
    QJsonValue patternValue(QJsonValue::Null);
    if (pattern) {
        QJsonArray segments;
        for (const ContrastivePatternSegment& segment : *pattern)
            segments.append(segment.toJson());
        patternValue = segments;
    }
    return QJsonObject { { QStringLiteral("type"), type }, { QStringLiteral("target"), target },
        { QStringLiteral("source"), source }, { QStringLiteral("contrast"), contrast },
        { QStringLiteral("pattern"), patternValue },
        { QStringLiteral("register_alt"),
            registerAlternative ? QJsonValue(registerAlternative->toJson()) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("part_of_speech"), partOfSpeech ? QJsonValue(*partOfSpeech) : QJsonValue(QJsonValue::Null) } };
}

QStringList ContrastiveLearningItem::visibleFields() const
{
    QStringList fields { target, contrast };
    if (pattern) {
        for (const ContrastivePatternSegment& segment : *pattern)
            fields.append(segment.text);
    }
    if (registerAlternative)
        fields << registerAlternative->label << registerAlternative->text;
    if (partOfSpeech)
        fields.append(*partOfSpeech);
    return fields;
}

JsonResult<ContrastiveLearningCard> ContrastiveLearningCard::decode(const QJsonObject& object, const QString& path)
{
    return learning_card_text::decodeItemsCard<ContrastiveLearningCard, ContrastiveLearningItem>(
        object, path, "contrastive_v3", { "Invalid contrastive card keys", "Mismatched contrastive format", "Invalid contrastive card" });
}

QJsonObject ContrastiveLearningCard::toJson() const
{
    QJsonArray array;
    for (const ContrastiveLearningItem& item : items)
        array.append(item.toJson());
    return QJsonObject { { QStringLiteral("items"), array } };
}

qsizetype ContrastiveLearningCard::chars() const
{
    qsizetype total = 0;
    for (const ContrastiveLearningItem& item : items) {
        for (const QString& field : item.visibleFields())
            total += learning_card_text::characters(field);
    }
    return total;
}

bool ContrastiveLearningCard::isValid() const
{
    if (items.isEmpty() || items.size() > 3 || chars() > learning_card_text::characterBudget)
        return false;
    const auto count = [&](const char* type) {
        return std::count_if(items.cbegin(), items.cend(),
            [&](const ContrastiveLearningItem& item) { return item.type == QLatin1String(type); });
    };
    if (count("expression") > 2 || count("structure") > 1 || count("word") > 2)
        return false;
    QStringList texts;
    for (const ContrastiveLearningItem& item : items)
        texts.append(item.target);
    return learning_card_text::allDistinct(texts);
}

} // namespace venkal
