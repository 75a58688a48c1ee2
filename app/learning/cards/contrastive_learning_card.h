#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// One piece of a sentence pattern: fixed words, or a slot the learner fills.
struct ContrastivePatternSegment {
    QString kind; // "fixed" or "slot"
    QString text;

    static JsonResult<ContrastivePatternSegment> decode(const QJsonObject& object, const QString& path);
    QJsonObject toJson() const;
    bool operator==(const ContrastivePatternSegment&) const = default;
};

// The same meaning in another register, shown after its label.
struct ContrastiveRegisterAlternative {
    QString label;
    QString text;

    static JsonResult<ContrastiveRegisterAlternative> decode(const QJsonObject& object, const QString& path);
    QJsonObject toJson() const;
    bool operator==(const ContrastiveRegisterAlternative&) const = default;
};

// One thing a contrastive card teaches: the expression of the translation, its counterpart in
// what was said and the difference between them. Texts are kept as received.
struct ContrastiveLearningItem {
    QString type; // "expression", "structure" or "word"
    QString target;
    QString source;
    QString contrast;
    std::optional<QList<ContrastivePatternSegment>> pattern;
    std::optional<ContrastiveRegisterAlternative> registerAlternative;
    std::optional<QString> partOfSpeech;

    // All seven keys, the optional three as null when absent.
    static JsonResult<ContrastiveLearningItem> decode(const QJsonObject& object, const QString& path);
    QJsonObject toJson() const;
    // What a reader sees of the item: target, contrast, the pattern's texts, the register's
    // label and text, the part of speech. The source is not among them.
    QStringList visibleFields() const;

    bool operator==(const ContrastiveLearningItem&) const = default;
};

// One to three contrasts of a translation, decoded whole or not at all.
struct ContrastiveLearningCard {
    QList<ContrastiveLearningItem> items;

    // "items" and an optional "format" of "contrastive_v3"; the card must be valid.
    static JsonResult<ContrastiveLearningCard> decode(const QJsonObject& object, const QString& path);
    // {"items": [...]}; the enclosing card writes the format.
    QJsonObject toJson() const;
    // Characters of every visible field.
    qsizetype chars() const;
    // One to three items within the budget, at most two expressions, one structure and two
    // words, no target twice (byte for byte).
    bool isValid() const;

    bool operator==(const ContrastiveLearningCard&) const = default;
};

} // namespace venkal
