#pragma once

#include "app/learning/cards/contrastive_learning_card.h"
#include "app/learning/cards/learning_card_format.h"
#include "app/learning/cards/selective_learning_card.h"
#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace venkal {

// One entry of a legacy card, and the uniform form in which views, analytics and reports see
// the entries of any card.
struct LearningCardItem {
    QString type;
    QString expression;
    std::optional<QString> lemma;
    std::optional<QString> meaning;
    QString note;

    // The lemma worth showing beside the expression: trimmed, not empty, not the expression.
    std::optional<QString> displayLemma() const;

    bool operator==(const LearningCardItem&) const = default;
};

// The first card format: an explanation and free-typed entries, read without content checks.
struct LegacyLearningCard {
    QString why;
    QList<LearningCardItem> items;

    bool operator==(const LegacyLearningCard&) const = default;
};

// One expression of the translation and its explanation.
struct CompactLearningCard {
    QString expression;
    QString explanation;

    // Both strings required; other keys (the "format" among them) ignored.
    static JsonResult<CompactLearningCard> decode(const QJsonObject& object, const QString& path);
    // Characters of the expression and the explanation, untrimmed.
    qsizetype chars() const;
    // Neither text blank, within the budget.
    bool isValid() const;

    bool operator==(const CompactLearningCard&) const = default;
};

// A learning card in one of its four formats.
class LearningCard {
public:
    using Payload = std::variant<LegacyLearningCard, CompactLearningCard, SelectiveLearningCard, ContrastiveLearningCard>;

    LearningCard(Payload payload) : m_payload(std::move(payload)) { }

    // One card object: "format" picks the decoder (absent or null: legacy); the card decodes
    // whole or fails.
    static JsonResult<LearningCard> decode(const QJsonObject& object, const QString& path = QString());
    // "format" and the format's own keys.
    QJsonObject toJson() const;

    LearningCardFormat format() const { return LearningCardFormat(m_payload.index()); }
    // The card has something to show, by its format's rules.
    bool isDisplayable() const;
    // The card's entries in the uniform form, in order.
    QList<LearningCardItem> items() const;

    const Payload& payload() const { return m_payload; }
    template <class T> const T* as() const { return std::get_if<T>(&m_payload); }

    bool operator==(const LearningCard&) const = default;

private:
    Payload m_payload;
};

} // namespace venkal
