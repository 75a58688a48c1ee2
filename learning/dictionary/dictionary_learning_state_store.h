#pragma once

#include "app/learning/dictionary_learning_state.h"
#include "app/storage/json_decoding.h"
#include "app/storage/protected_storage_key.h"
#include "app/storage/scoped_file_data_store.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace venkal {

class BackgroundFileStore;
class UserDefaults;

// The dictionary learning state of the current account: one JSON document in the background
// file store under "venkal.dictionary-learning-state.v1", scoped by the account.
//
// A document that is damaged in part keeps every pending item, suppression and usage record
// that still decodes; one that does not decode at all, or that a newer version wrote
// ("schemaVersion" 2 or more), loads as the empty state. Either way the original bytes are
// kept aside once before a later write replaces them, and when that copy cannot be made the
// document is not written over in this run.
class DictionaryLearningStateStore {
public:
    static QString storageKey() { return QStringLiteral("venkal.dictionary-learning-state.v1"); }

    explicit DictionaryLearningStateStore(
        std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files = nullptr);

    ScopedFileDataStore& storage() { return m_storage; }

    DictionaryLearningState load();
    // Hands a copy to the file store, which encodes and writes it later on its own queue,
    // under the scoped key of this moment.
    void write(const DictionaryLearningState& state);

    static QByteArray encode(const DictionaryLearningState& state);
    // The state, with the reason for every record left out in `skipped`; fails when the
    // document itself is not a state document.
    static JsonResult<DictionaryLearningState> decode(const QByteArray& bytes, QStringList& skipped);

private:
    ScopedFileDataStore m_storage;
    ProtectedStorageKey m_protected;
};

} // namespace venkal
