#pragma once

#include "app/learning/personal_dictionary_entry.h"
#include "app/settings/expression_input_language.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

// What the personal-term selector weighs the dictionary's terms against.
struct PersonalTermSelectionContext {
    ExpressionInputLanguage preferredInputLanguage = ExpressionInputLanguage::automatic;
    std::optional<QString> currentAppIdentifier;
    QDateTime now;

    bool operator==(const PersonalTermSelectionContext&) const = default;
};

// Input languages written in Latin or Cyrillic script: a term with East Asian characters does
// not go with their requests. Automatic, Chinese, Japanese and Korean take every term.
inline bool excludesEastAsianTerms(ExpressionInputLanguage language)
{
    switch (language) {
    case ExpressionInputLanguage::automatic:
    case ExpressionInputLanguage::chinese:
    case ExpressionInputLanguage::japanese:
    case ExpressionInputLanguage::korean:
        return false;
    default:
        return true;
    }
}

// Whether a dictionary entry may go with a request at all: valid, with a preferred spelling
// of 1 to 80 characters, without East Asian characters for a language that excludes them,
// and, when learned from corrections, active (used or confirmed) within the last 180 days or
// never.
bool isSelectablePersonalTerm(const PersonalDictionaryEntry& entry, const std::optional<QDateTime>& lastUsedAt,
    const std::optional<QDateTime>& lastConfirmedAt, ExpressionInputLanguage language, const QDateTime& now);

} // namespace venkal
