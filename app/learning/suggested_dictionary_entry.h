#pragma once

#include "app/learning/personal_dictionary_entry.h"
#include "app/learning/personal_term_key.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <algorithm>

namespace venkal {

// A proposed dictionary term shown for review before it is imported; never stored.
struct SuggestedDictionaryEntry {
    QUuid id;
    QString preferred;
    QStringList aliases;
    QString domain;
    // Why the term is proposed, shown to the user.
    QString reason;
    PersonalDictionaryApplicationMode applicationMode = PersonalDictionaryApplicationMode::protectedTerm;
    bool isSelected = true;

    // A valid entry that also corrects something: at least one alias whose term key differs
    // from the preferred term's (a suggestion that only restates its term is no suggestion).
    bool isValid() const
    {
        if (!PersonalTermKey::isValidEntry(preferred, aliases))
            return false;
        const QString own = PersonalTermKey::of(preferred);
        return std::any_of(
            aliases.cbegin(), aliases.cend(), [&](const QString& alias) { return PersonalTermKey::of(alias) != own; });
    }

    bool operator==(const SuggestedDictionaryEntry&) const = default;
};

}  // namespace venkal
