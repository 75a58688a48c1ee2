#pragma once

#include "app/learning/correction_learning_snapshot.h"
#include "app/storage/json_decoding.h"
#include "app/storage/scoped_defaults_data_store.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace venkal {

class UserDefaults;

enum class CorrectionLearningStoreError {
    encodingFailed,
    capacityExceeded,
};

// The correction evidence of the current account: one JSON snapshot in user defaults under
// "venkal.correction-learning-evidence.v1", scoped by the account, at most 2000 records.
//
// Every record that decodes is kept; when some or all of the stored value cannot be read, the
// original bytes are kept aside (once) before the snapshot is used, so that the next save
// cannot lose the user's evidence for good.
class CorrectionLearningStore {
public:
    static QString storageKey() { return QStringLiteral("venkal.correction-learning-evidence.v1"); }
    static constexpr qsizetype maxRecords = 2000;

    explicit CorrectionLearningStore(std::shared_ptr<UserDefaults> defaults);

    ScopedDefaultsDataStore& storage() { return m_storage; }

    CorrectionLearningSnapshot load();
    // Nothing is written when the snapshot holds more than 2000 records or cannot be encoded.
    Result<Done, CorrectionLearningStoreError> save(const CorrectionLearningSnapshot& snapshot);

    static QByteArray encode(const CorrectionLearningSnapshot& snapshot);
    // Fails only when the value is not a snapshot object with its revision; records that do
    // not decode are left out with their reason in `skipped`.
    static JsonResult<CorrectionLearningSnapshot> decode(const QByteArray& bytes, QStringList& skipped);

private:
    ScopedDefaultsDataStore m_storage;
};

} // namespace venkal
