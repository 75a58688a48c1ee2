#pragma once

#include "app/learning/personal_dictionary_entry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace venkal {

// Which dictionary entries a produced text used: an entry counts when its preferred term
// occurs in the text as a word, ignoring case and accents. Pure; runs off the GUI thread.
namespace DictionaryUsageMatcher {
QSet<QUuid> matchedEntryIDs(const QString& text, const QList<PersonalDictionaryEntry>& entries);
// The term keys of the matched entries' preferred terms.
QSet<QString> usedTermKeys(const QString& text, const QList<PersonalDictionaryEntry>& entries);
} // namespace DictionaryUsageMatcher

} // namespace venkal
