#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// One entry of a selective card: a word, a phrase or a grammar point of the translation with
// its meaning, an optional note and, for a word, its part of speech. Texts are kept as received.
struct SelectiveLearningItem {
    QString type;
    QString expression;
    QString meaning;
    std::optional<QString> note;
    std::optional<QString> partOfSpeech;

    // Exactly the five keys; the optional two carry null when absent.
    static JsonResult<SelectiveLearningItem> decode(const QJsonObject& object, const QString& path);
    QJsonObject toJson() const;

    bool operator==(const SelectiveLearningItem&) const = default;
};

// At most three entries picked out of a translation, decoded whole or not at all.
struct SelectiveLearningCard {
    QList<SelectiveLearningItem> items;

    // "items" and an optional "format" of "selective_v2"; the card must be valid.
    static JsonResult<SelectiveLearningCard> decode(const QJsonObject& object, const QString& path);
    // {"items": [...]}; the enclosing card writes the format.
    QJsonObject toJson() const;
    // Characters of every expression, meaning, note and part of speech.
    qsizetype chars() const;
    // One to three entries within the budget, at most two words, two phrases and one grammar
    // point, no expression twice (byte for byte).
    bool isValid() const;

    bool operator==(const SelectiveLearningCard&) const = default;
};

} // namespace venkal
