#pragma once

#include "app/learning/personal_dictionary_entry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace venkal {

// The learned use of one term: how often and when last.
struct DictionaryTermUsage {
    qint64 count = 0;
    QDateTime lastUsedAt;

    bool operator==(const DictionaryTermUsage&) const = default;
};

// Which dictionary entries a produced text used: an entry counts when its preferred term
// occurs in the text as a word, ignoring case and accents. Pure; runs off the GUI thread.
namespace DictionaryUsageMatcher {
QSet<QUuid> matchedEntryIDs(const QString& text, const QList<PersonalDictionaryEntry>& entries);
// The term keys of the matched entries' preferred terms.
QSet<QString> usedTermKeys(const QString& text, const QList<PersonalDictionaryEntry>& entries);
// The entries with the learned usage (by the preferred term's key) added: the count to
// `usageCount`, the later of the two last uses. Same order; entries without usage unchanged.
QList<PersonalDictionaryEntry> applying(
    const QHash<QString, DictionaryTermUsage>& usageByTermKey, QList<PersonalDictionaryEntry> entries);
} // namespace DictionaryUsageMatcher

} // namespace venkal
