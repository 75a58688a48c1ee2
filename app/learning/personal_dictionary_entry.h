#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

namespace venkal {

enum class PersonalDictionaryEntrySource {
    manual,
    correctionMemory,
};

enum class PersonalDictionaryApplicationMode {
    // Sent as a protected term with AI requests and applied to every result.
    protectedTerm,
    // Applied only where the context supports it.
    contextualCandidate,
};

// One term of the personal dictionary: the fields the hub's rules read.
struct PersonalDictionaryEntry {
    QUuid id;
    QString preferred;
    QStringList aliases;
    PersonalDictionaryEntrySource source = PersonalDictionaryEntrySource::manual;
    PersonalDictionaryApplicationMode applicationMode = PersonalDictionaryApplicationMode::protectedTerm;

    bool operator==(const PersonalDictionaryEntry&) const = default;
};

}  // namespace venkal
