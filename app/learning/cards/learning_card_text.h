#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

namespace venkal::learning_card_text {

// The most characters the texts of a compact, selective or contrastive card may hold.
constexpr qsizetype characterBudget = 300;

// Nothing is left once whitespace and line breaks are trimmed from both ends.
bool isBlank(const QString& text);
// Unicode scalar values, the unit every card budget counts in: a surrogate pair is one, a
// combining mark is one of its own.
qsizetype characters(const QString& text);
// The names of the keys the object really carries, for the strict decoders' exact key sets.
QSet<QString> keys(const QJsonObject& object);
// A data-corrupted error at the path with one of the decoders' fixed texts.
JsonDecodingError corrupted(const QString& path, const char* description);
// No text twice, compared as they stand (UTF-16 units compare as the UTF-8 bytes they encode).
bool allDistinct(const QStringList& texts);

// The fixed texts of a reading-layout card decoder.
struct ItemsCardErrors {
    const char* keys;
    const char* format;
    const char* invalid;
};

// A card object of "items" and an optional "format" of the card's own wire value: its items
// decoded in order (the first that fails decides), then the card's own rules.
template <class Card, class Item>
JsonResult<Card> decodeItemsCard(const QJsonObject& object, const QString& path, const char* wireFormat, ItemsCardErrors errors)
{
    QSet<QString> present = keys(object);
    present.remove(QStringLiteral("format"));
    if (present != QSet<QString> { QStringLiteral("items") })
        return Unexpected { corrupted(path, errors.keys) };
    if (object.contains(QStringLiteral("format"))) {
        VENKAL_JSON_TRY(format, json::readRequired(object, QStringLiteral("format"), path, json::readString));
        if (format != QLatin1String(wireFormat))
            return Unexpected { corrupted(path, errors.format) };
    }
    VENKAL_JSON_TRY(array, json::readRequired(object, QStringLiteral("items"), path, json::readArray));
    Card card;
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QString at = json::joinPath(path, QStringLiteral("items[%1]").arg(index));
        VENKAL_JSON_TRY(itemObject, json::readObject(array.at(index), at));
        VENKAL_JSON_TRY(item, Item::decode(itemObject, at));
        card.items.append(std::move(item));
    }
    if (!card.isValid())
        return Unexpected { corrupted(path, errors.invalid) };
    return card;
}

} // namespace venkal::learning_card_text
