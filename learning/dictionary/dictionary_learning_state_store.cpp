#include "learning/dictionary/dictionary_learning_state_store.h"

#include "app/assistants/text/expression_json_values.h"
#include "app/storage/raw_value_enum.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace venkal {

template <> struct RawValueTable<DictionaryLearningPendingSource> {
    static constexpr std::array<const char*, 2> names { "observation", "history" };
};
template <> struct RawValueTable<DictionaryLearningSuppressionKind> {
    static constexpr std::array<const char*, 3> names { "rejected", "neverSuggest", "promotionBlocked" };
};

namespace {

Q_LOGGING_CATEGORY(learningStateStoreLog, "venkal.dictionary.learning-state")

using namespace expression_json;

template <class T> std::optional<T> optionalOf(const QJsonObject& object, const QString& key,
    const QString& path, JsonResult<T> (*read)(const QJsonValue&, const QString&), JsonDecodingError& error, bool& failed)
{
    const std::optional<QJsonValue> value = json::presentValue(object, key);
    if (!value)
        return std::nullopt;
    JsonResult<T> result = read(*value, json::joinPath(path, key));
    if (!result) {
        error = result.error();
        failed = true;
        return std::nullopt;
    }
    return std::move(result).value();
}

JsonResult<DictionaryLearningPendingItem> decodeLearningPendingItem(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    DictionaryLearningPendingItem item;
    VENKAL_JSON_TRY(id, json::requiredValue(object, QStringLiteral("id"), path));
    VENKAL_JSON_TRY(itemID, readUuid(id, json::joinPath(path, QStringLiteral("id"))));
    VENKAL_JSON_TRY(observed, json::requiredValue(object, QStringLiteral("observed"), path));
    VENKAL_JSON_TRY(observedText, json::readString(observed, json::joinPath(path, QStringLiteral("observed"))));
    VENKAL_JSON_TRY(preferred, json::requiredValue(object, QStringLiteral("preferred"), path));
    VENKAL_JSON_TRY(preferredText, json::readString(preferred, json::joinPath(path, QStringLiteral("preferred"))));
    VENKAL_JSON_TRY(kind, json::requiredValue(object, QStringLiteral("kind"), path));
    VENKAL_JSON_TRY(kindValue,
        json::readRawValue<CorrectionCandidateKind>(kind, json::joinPath(path, QStringLiteral("kind"))));
    VENKAL_JSON_TRY(source, json::requiredValue(object, QStringLiteral("source"), path));
    VENKAL_JSON_TRY(sourceValue,
        json::readRawValue<DictionaryLearningPendingSource>(source, json::joinPath(path, QStringLiteral("source"))));
    VENKAL_JSON_TRY(created, json::requiredValue(object, QStringLiteral("createdAt"), path));
    VENKAL_JSON_TRY(createdAt, readDate(created, json::joinPath(path, QStringLiteral("createdAt"))));
    item = { itemID, observedText, preferredText, kindValue, sourceValue, createdAt, std::nullopt, std::nullopt };
    JsonDecodingError error;
    bool failed = false;
    item.appIdentifier = optionalOf<QString>(object, QStringLiteral("appIdentifier"), path, &json::readString, error, failed);
    item.dictationID = optionalOf<QUuid>(object, QStringLiteral("dictationID"), path, &readUuid, error, failed);
    if (failed)
        return Unexpected { error };
    return item;
}

JsonResult<DictionaryLearningSuppression> decodeLearningSuppression(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(kind, json::requiredValue(object, QStringLiteral("kind"), path));
    VENKAL_JSON_TRY(kindValue,
        json::readRawValue<DictionaryLearningSuppressionKind>(kind, json::joinPath(path, QStringLiteral("kind"))));
    VENKAL_JSON_TRY(preferred, json::requiredValue(object, QStringLiteral("preferredKey"), path));
    VENKAL_JSON_TRY(preferredKey, json::readString(preferred, json::joinPath(path, QStringLiteral("preferredKey"))));
    VENKAL_JSON_TRY(created, json::requiredValue(object, QStringLiteral("createdAt"), path));
    VENKAL_JSON_TRY(createdAt, readDate(created, json::joinPath(path, QStringLiteral("createdAt"))));
    JsonDecodingError error;
    bool failed = false;
    const std::optional<QString> observedKey
        = optionalOf<QString>(object, QStringLiteral("observedKey"), path, &json::readString, error, failed);
    if (failed)
        return Unexpected { error };
    return DictionaryLearningSuppression { kindValue, preferredKey, observedKey, createdAt };
}

JsonResult<CorrectionPair> decodeLearningPair(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(observed, json::requiredValue(object, QStringLiteral("observed"), path));
    VENKAL_JSON_TRY(observedText, json::readString(observed, json::joinPath(path, QStringLiteral("observed"))));
    VENKAL_JSON_TRY(preferred, json::requiredValue(object, QStringLiteral("preferred"), path));
    VENKAL_JSON_TRY(preferredText, json::readString(preferred, json::joinPath(path, QStringLiteral("preferred"))));
    return CorrectionPair(observedText, preferredText);
}

JsonResult<DictionaryTermUsage> decodeLearningUsage(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(count, json::requiredValue(object, QStringLiteral("count"), path));
    VENKAL_JSON_TRY(countValue, readInt64(count, json::joinPath(path, QStringLiteral("count"))));
    VENKAL_JSON_TRY(last, json::requiredValue(object, QStringLiteral("lastUsedAt"), path));
    VENKAL_JSON_TRY(lastUsedAt, readDate(last, json::joinPath(path, QStringLiteral("lastUsedAt"))));
    return DictionaryTermUsage { countValue, lastUsedAt };
}

// The array under `key` (absent: empty), each element decoded alone.
template <class T, class Decode>
JsonResult<QList<T>> decodeLearningList(const QJsonObject& object, const QString& key, QStringList& skipped, Decode decode)
{
    const std::optional<QJsonValue> value = json::presentValue(object, key);
    if (!value)
        return QList<T> {};
    if (!value->isArray())
        return Unexpected { json::typeMismatch(key, "Array") };
    const QJsonArray array = value->toArray();
    QList<T> records;
    for (qsizetype index = 0; index < array.size(); ++index) {
        JsonResult<T> record = decode(array.at(index), QStringLiteral("%1[%2]").arg(key).arg(index));
        if (record)
            records.append(std::move(record).value());
        else
            skipped.append(record.error().description());
    }
    return records;
}

} // namespace

DictionaryLearningStateStore::DictionaryLearningStateStore(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files)
    : m_storage(std::move(defaults), std::move(files))
{
}

QByteArray DictionaryLearningStateStore::encode(const DictionaryLearningState& state)
{
    QJsonArray pending;
    for (const DictionaryLearningPendingItem& item : state.pending) {
        QJsonObject object { { QStringLiteral("id"), uuidValue(item.id) }, { QStringLiteral("observed"), item.observed },
            { QStringLiteral("preferred"), item.preferred }, { QStringLiteral("kind"), rawValue(item.kind) },
            { QStringLiteral("source"), rawValue(item.source) }, { QStringLiteral("createdAt"), dateValue(item.createdAt) } };
        if (item.appIdentifier)
            object.insert(QStringLiteral("appIdentifier"), *item.appIdentifier);
        if (item.dictationID)
            object.insert(QStringLiteral("dictationID"), uuidValue(*item.dictationID));
        pending.append(object);
    }
    QJsonArray suppressions;
    for (const DictionaryLearningSuppression& suppression : state.suppressions) {
        QJsonObject object { { QStringLiteral("kind"), rawValue(suppression.kind) },
            { QStringLiteral("preferredKey"), suppression.preferredKey },
            { QStringLiteral("createdAt"), dateValue(suppression.createdAt) } };
        if (suppression.observedKey)
            object.insert(QStringLiteral("observedKey"), *suppression.observedKey);
        suppressions.append(object);
    }
    QJsonObject usage;
    for (auto it = state.usageByTermKey.cbegin(); it != state.usageByTermKey.cend(); ++it) {
        usage.insert(it.key(),
            QJsonObject { { QStringLiteral("count"), it->count }, { QStringLiteral("lastUsedAt"), dateValue(it->lastUsedAt) } });
    }
    QJsonObject document { { QStringLiteral("schemaVersion"), state.schemaVersion },
        { QStringLiteral("pending"), pending }, { QStringLiteral("suppressions"), suppressions },
        { QStringLiteral("usageByTermKey"), usage } };
    // Only while one waits, so that a state without one is stored as it always was; an earlier
    // version reading the document passes over the member.
    if (!state.pendingDemotions.isEmpty()) {
        QJsonArray demotions;
        for (const CorrectionPair& pair : state.pendingDemotions)
            demotions.append(QJsonObject { { QStringLiteral("observed"), pair.observed }, { QStringLiteral("preferred"), pair.preferred } });
        document.insert(QStringLiteral("pendingDemotions"), demotions);
    }
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

JsonResult<DictionaryLearningState> DictionaryLearningStateStore::decode(const QByteArray& bytes, QStringList& skipped)
{
    VENKAL_JSON_TRY(object, json::readObjectDocument(bytes));
    DictionaryLearningState state;
    if (const std::optional<QJsonValue> version = json::presentValue(object, QStringLiteral("schemaVersion"))) {
        VENKAL_JSON_TRY(schemaVersion, readInt64(*version, QStringLiteral("schemaVersion")));
        state.schemaVersion = schemaVersion;
    }
    VENKAL_JSON_TRY(pending, decodeLearningList<DictionaryLearningPendingItem>(
                                 object, QStringLiteral("pending"), skipped, &decodeLearningPendingItem));
    VENKAL_JSON_TRY(suppressions, decodeLearningList<DictionaryLearningSuppression>(
                                      object, QStringLiteral("suppressions"), skipped, &decodeLearningSuppression));
    VENKAL_JSON_TRY(demotions, decodeLearningList<CorrectionPair>(
                                   object, QStringLiteral("pendingDemotions"), skipped, &decodeLearningPair));
    state.pending = std::move(pending);
    state.suppressions = std::move(suppressions);
    state.pendingDemotions = std::move(demotions);
    if (const std::optional<QJsonValue> usage = json::presentValue(object, QStringLiteral("usageByTermKey"))) {
        VENKAL_JSON_TRY(usageObject, json::readObject(*usage, QStringLiteral("usageByTermKey")));
        for (auto it = usageObject.constBegin(); it != usageObject.constEnd(); ++it) {
            JsonResult<DictionaryTermUsage> record
                = decodeLearningUsage(it.value(), json::joinPath(QStringLiteral("usageByTermKey"), QStringLiteral("*")));
            if (record)
                state.usageByTermKey.insert(it.key(), std::move(record).value());
            else
                skipped.append(record.error().description());
        }
    }
    return state;
}

DictionaryLearningState DictionaryLearningStateStore::load()
{
    const QString storageKey = m_storage.currentStorageKey(this->storageKey());
    const ScopedFileDataStore::ReadResult read = m_storage.read(this->storageKey());
    if (read.unreadable) {
        // The file store said so and holds the document for this run.
        m_protected.set(storageKey, true);
        return DictionaryLearningState::empty();
    }
    if (!read.bytes) {
        m_protected.set(storageKey, false);
        return DictionaryLearningState::empty();
    }
    QStringList skipped;
    JsonResult<DictionaryLearningState> decoded = decode(*read.bytes, skipped);
    const bool newerVersion = decoded && decoded->schemaVersion >= 2;
    if (decoded && skipped.isEmpty() && !newerVersion) {
        m_protected.set(storageKey, false);
        // The first change of the run records what it changed, not the whole state.
        m_storage.files().recordAgainst(QJsonDocument::fromJson(*read.bytes).object(), storageKey);
        return std::move(decoded).value();
    }
    if (!decoded) {
        qCWarning(learningStateStoreLog).noquote() << "The dictionary learning state could not be read:"
                                                   << decoded.error().description();
    } else if (newerVersion) {
        qCWarning(learningStateStoreLog) << "The dictionary learning state was written by a newer version"
                                         << decoded->schemaVersion << "and is not used";
    } else {
        qCWarning(learningStateStoreLog).noquote()
            << skipped.size() << "dictionary learning records could not be read and are left out:"
            << skipped.join(QStringLiteral("; "));
    }
    // The whole original goes aside (once) before a change writes over it.
    m_protected.set(storageKey, !m_storage.keepUnreadableAside(this->storageKey(), *read.bytes));
    if (!decoded || newerVersion)
        return DictionaryLearningState::empty();
    return std::move(decoded).value();
}

void DictionaryLearningStateStore::write(const DictionaryLearningState& state)
{
    if (m_protected.protects(m_storage.currentStorageKey(storageKey()))) {
        qCDebug(learningStateStoreLog) << "Learning state not written: the stored document is left as it stands";
        return;
    }
    // A suggestion the person took or turned down leaves the window at once: a kill before the
    // file store's delay must not bring it back.
    m_storage.writeRecorded(QJsonDocument::fromJson(encode(state)).object(), storageKey());
}

} // namespace venkal
