#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace venkal {

class UserDefaults;

// The stored form shared by the voice-workflow lists in the user defaults: one data value
// under a key, holding the compact UTF-8 JSON array of the records.
//
// Records stand on their own, so reading keeps every record that decodes: one bad record no
// longer empties the list (and with it, at the next save, the stored value). A value that is
// not read in full (a record failed, the text is no JSON array, the key holds no data value) is
// kept aside once (UnreadableDataQuarantine) before a save writes over it.
namespace voice_workflow_stored_records {

struct StoredValue {
    std::optional<QByteArray> bytes; // the data, or a value of another type as its text
    bool isData = false;
};
StoredValue storedValue(const UserDefaults& defaults, const QString& key);
// Keeps the stored value aside as it stands; a second call for the same bytes adds nothing.
void keepAside(UserDefaults& defaults, const QString& key, const QByteArray& bytes);
void store(UserDefaults& defaults, const QString& key, const QByteArray& document);

template <class T> QList<T> load(const UserDefaults& defaults, const QString& key, bool* readInFull = nullptr)
{
    const StoredValue stored = storedValue(defaults, key);
    if (readInFull)
        *readInFull = !stored.bytes || stored.isData;
    if (!stored.bytes || !stored.isData)
        return {};
    QStringList skipped;
    JsonResult<QList<T>> records = json::decodeIndependentRecords<T>(
        *stored.bytes, skipped, [](const QJsonValue& value, const QString& path) { return T::decode(value, path); });
    if (readInFull)
        *readInFull = records && skipped.isEmpty();
    return records ? std::move(records).value() : QList<T> {};
}

template <class T> void save(UserDefaults& defaults, const QString& key, const QList<T>& list)
{
    bool readInFull = true;
    load<T>(defaults, key, &readInFull);
    if (!readInFull) {
        if (const std::optional<QByteArray> bytes = storedValue(defaults, key).bytes)
            keepAside(defaults, key, *bytes);
    }
    OrderedJsonArray array;
    for (const T& record : list)
        array.append(record.encode());
    store(defaults, key, array.toJson());
}

} // namespace voice_workflow_stored_records

} // namespace venkal
