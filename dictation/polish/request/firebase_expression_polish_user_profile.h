#pragma once

#include "app/learning/personal_dictionary_entry.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// The protected personal terms sent with an AI request, and the aliases the server should
// turn into them.
struct FirebaseExpressionPolishUserProfile {
    struct DictionaryReplacement {
        QString preferred;
        QStringList aliases;
        bool operator==(const DictionaryReplacement&) const = default;
    };

    QStringList personalTerms;
    // Never an empty list: absent instead.
    std::optional<QList<DictionaryReplacement>> dictionaryReplacements;

    bool operator==(const FirebaseExpressionPolishUserProfile&) const = default;

    // Keeps the terms as given; replacements come from the valid protected-term entries whose
    // preferred text is exactly one of the first 20 terms (at most 80 scalars), at most 20 of
    // them, each with at most 20 acceptable aliases (non-empty, at most 80 scalars, no control
    // character); an entry left without aliases gives up its place.
    FirebaseExpressionPolishUserProfile(QStringList personalTerms, const QList<PersonalDictionaryEntry>& dictionaryEntries);
    FirebaseExpressionPolishUserProfile() = default;

    // "personal_terms" always; "dictionary_replacements" when present.
    QJsonObject toJson() const;

    static constexpr int maximumSelectedTerms = 20;
    static constexpr int maximumReplacements = 20;
    static constexpr int maximumAliases = 20;
    static constexpr int maximumScalars = 80;
};

} // namespace venkal
