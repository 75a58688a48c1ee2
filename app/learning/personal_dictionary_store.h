#pragma once

#include "app/learning/personal_dictionary_entry.h"
#include "app/storage/scoped_defaults_data_store.h"

#include <QByteArray>
#include <QList>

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

    // The stored entries; empty when nothing is stored or the snapshot does not decode (the
    // stored bytes then stay until the next save replaces them).
    QList<PersonalDictionaryEntry> load();
    // Writes the entries under the current scoped key and reads them back; false (with a
    // warning that names the key, never a term) when the defaults did not keep them.
    bool saveReportingFailure(const QList<PersonalDictionaryEntry>& entries);

    static QByteArray encode(const QList<PersonalDictionaryEntry>& entries);
    static std::optional<QList<PersonalDictionaryEntry>> decode(const QByteArray& bytes);

private:
    ScopedDefaultsDataStore m_storage;
};

}  // namespace venkal
