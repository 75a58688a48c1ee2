#pragma once

#include "app/learning/personal_dictionary_entry.h"

#include <QString>
#include <QStringList>
#include <QUuid>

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

    bool operator==(const SuggestedDictionaryEntry&) const = default;
};

}  // namespace venkal
