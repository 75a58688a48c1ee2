#pragma once

#include "app/learning/personal_dictionary_entry.h"
#include "app/storage/scoped_defaults_data_store.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>

namespace venkal {

class UserDefaults;

// The personal dictionary of the current account: one JSON snapshot {"entries": [...]} in
// user defaults under "venkal.personal-dictionary.v1", scoped by the account. No cache and no
// merge logic: callers normalize the whole list before they save it.
class PersonalDictionaryStore {
public:
    static QString storageKey() { return QStringLiteral("venkal.personal-dictionary.v1"); }

    explicit PersonalDictionaryStore(std::shared_ptr<UserDefaults> defaults);

    ScopedDefaultsDataStore& storage() { return m_storage; }

    // The stored entries that decode; empty when nothing is stored or the document itself is
    // unreadable. Stored bytes that did not decode whole are kept aside first (once), so the
    // next save cannot lose them.
    QList<PersonalDictionaryEntry> load();
    // Writes the entries under the current scoped key and reads them back; false (with a
    // warning that names the key, never a term) when the defaults did not keep them. Kept,
    // they are written to disk without the defaults' coalescing delay.
    bool saveReportingFailure(const QList<PersonalDictionaryEntry>& entries);

    static QByteArray encode(const QList<PersonalDictionaryEntry>& entries);
    // Every entry that decodes, in order; one that does not is left out with its reason (a
    // place and a shape, never a term) added to `skipped`. Nothing when the document is not an
    // object whose "entries" is an array.
    static std::optional<QList<PersonalDictionaryEntry>> decode(const QByteArray& bytes, QStringList* skipped = nullptr);

private:
    ScopedDefaultsDataStore m_storage;
};

}  // namespace venkal
