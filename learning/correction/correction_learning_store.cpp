#include "learning/correction/correction_learning_store.h"

#include "app/assistants/text/expression_json_values.h"
#include "platform/system/files/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QVariant>

#include <cmath>
#include <limits>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(evidenceStoreLog, "venkal.correction-learning.evidence")

using namespace expression_json;

JsonResult<quint64> readEvidenceRevision(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        return Unexpected { json::typeMismatch(path, "UInt64") };
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong) {
        if (number.toLongLong() < 0)
            return Unexpected { json::dataCorrupted(path, QStringLiteral("Number does not fit in UInt64")) };
        return static_cast<quint64>(number.toLongLong());
    }
    const double real = value.toDouble();
    if (!std::isfinite(real) || real < 0 || real != std::floor(real) || real >= 18446744073709551616.0)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Number does not fit in UInt64")) };
    return static_cast<quint64>(real);
}

QJsonValue evidenceRevisionValue(quint64 revision)
{
    if (revision <= quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(qint64(revision));
    return QJsonValue(double(revision));
}

JsonResult<QString> requiredEvidenceString(const QJsonObject& object, const QString& key, const QString& path)
{
    VENKAL_JSON_TRY(value, json::requiredValue(object, key, path));
    return json::readString(value, json::joinPath(path, key));
}

JsonResult<CorrectionLearningRecord> decodeEvidenceRecord(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(entry, json::requiredValue(object, QStringLiteral("entryID"), path));
    VENKAL_JSON_TRY(entryID, readUuid(entry, json::joinPath(path, QStringLiteral("entryID"))));
    const QString pairPath = json::joinPath(path, QStringLiteral("pair"));
    VENKAL_JSON_TRY(pairValue, json::requiredValue(object, QStringLiteral("pair"), path));
    VENKAL_JSON_TRY(pairObject, json::readObject(pairValue, pairPath));
    VENKAL_JSON_TRY(observed, requiredEvidenceString(pairObject, QStringLiteral("observed"), pairPath));
    VENKAL_JSON_TRY(preferred, requiredEvidenceString(pairObject, QStringLiteral("preferred"), pairPath));
    VENKAL_JSON_TRY(count, json::requiredValue(object, QStringLiteral("confirmationCount"), path));
    VENKAL_JSON_TRY(countValue, readInt64(count, json::joinPath(path, QStringLiteral("confirmationCount"))));
    VENKAL_JSON_TRY(last, json::requiredValue(object, QStringLiteral("lastConfirmedAt"), path));
    VENKAL_JSON_TRY(lastConfirmedAt, readDate(last, json::joinPath(path, QStringLiteral("lastConfirmedAt"))));

    CorrectionLearningRecord record;
    record.entryID = entryID;
    // Stored texts stay as they are: the constructor's normalizing is for new pairs only.
    record.pair.observed = observed;
    record.pair.preferred = preferred;
    record.confirmationCount = countValue;
    record.lastConfirmedAt = lastConfirmedAt;
    if (const auto app = json::presentValue(object, QStringLiteral("lastConfirmedAppIdentifier"))) {
        VENKAL_JSON_TRY(appIdentifier, json::readString(*app, json::joinPath(path, QStringLiteral("lastConfirmedAppIdentifier"))));
        record.lastConfirmedAppIdentifier = appIdentifier;
    }
    if (const auto ids = json::presentValue(object, QStringLiteral("confirmedDictationIDs"))) {
        const QString idsPath = json::joinPath(path, QStringLiteral("confirmedDictationIDs"));
        if (!ids->isArray())
            return Unexpected { json::typeMismatch(idsPath, "Array") };
        QList<QUuid> dictations;
        const QJsonArray array = ids->toArray();
        for (qsizetype index = 0; index < array.size(); ++index) {
            VENKAL_JSON_TRY(id, readUuid(array.at(index), QStringLiteral("%1[%2]").arg(idsPath).arg(index)));
            dictations.append(id);
        }
        record.confirmedDictationIDs = dictations;
    }
    return record;
}

} // namespace

CorrectionLearningStore::CorrectionLearningStore(std::shared_ptr<UserDefaults> defaults)
    : m_storage(std::move(defaults))
{
}

QByteArray CorrectionLearningStore::encode(const CorrectionLearningSnapshot& snapshot)
{
    QJsonArray records;
    for (const CorrectionLearningRecord& record : snapshot.records) {
        QJsonObject object { { QStringLiteral("entryID"), uuidValue(record.entryID) },
            { QStringLiteral("pair"),
                QJsonObject { { QStringLiteral("observed"), record.pair.observed },
                    { QStringLiteral("preferred"), record.pair.preferred } } },
            { QStringLiteral("confirmationCount"), record.confirmationCount },
            { QStringLiteral("lastConfirmedAt"), dateValue(record.lastConfirmedAt) } };
        if (record.lastConfirmedAppIdentifier)
            object.insert(QStringLiteral("lastConfirmedAppIdentifier"), *record.lastConfirmedAppIdentifier);
        if (record.confirmedDictationIDs) {
            QJsonArray ids;
            for (const QUuid& id : *record.confirmedDictationIDs)
                ids.append(uuidValue(id));
            object.insert(QStringLiteral("confirmedDictationIDs"), ids);
        }
        records.append(object);
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("records"), records },
                             { QStringLiteral("revision"), evidenceRevisionValue(snapshot.revision) } })
        .toJson(QJsonDocument::Compact);
}

JsonResult<CorrectionLearningSnapshot> CorrectionLearningStore::decode(const QByteArray& bytes, QStringList& skipped)
{
    VENKAL_JSON_TRY(object, json::readObjectDocument(bytes));
    VENKAL_JSON_TRY(revisionValue, json::requiredValue(object, QStringLiteral("revision"), QString()));
    VENKAL_JSON_TRY(revision, readEvidenceRevision(revisionValue, QStringLiteral("revision")));
    VENKAL_JSON_TRY(recordsValue, json::requiredValue(object, QStringLiteral("records"), QString()));
    if (!recordsValue.isArray())
        return Unexpected { json::typeMismatch(QStringLiteral("records"), "Array") };
    CorrectionLearningSnapshot snapshot;
    snapshot.revision = revision;
    const QJsonArray array = recordsValue.toArray();
    for (qsizetype index = 0; index < array.size(); ++index) {
        JsonResult<CorrectionLearningRecord> record
            = decodeEvidenceRecord(array.at(index), QStringLiteral("records[%1]").arg(index));
        if (record)
            snapshot.records.append(std::move(record).value());
        else
            skipped.append(record.error().description());
    }
    return snapshot;
}

CorrectionLearningSnapshot CorrectionLearningStore::load()
{
    const std::optional<QByteArray> bytes = m_storage.data(storageKey());
    if (!bytes)
        return CorrectionLearningSnapshot::empty();
    QStringList skipped;
    JsonResult<CorrectionLearningSnapshot> decoded = decode(*bytes, skipped);
    if (decoded && skipped.isEmpty())
        return std::move(decoded).value();
    if (decoded) {
        qCWarning(evidenceStoreLog).noquote() << skipped.size()
                                              << "correction evidence records could not be read and are left out:"
                                              << skipped.join(QStringLiteral("; "));
    } else {
        qCWarning(evidenceStoreLog).noquote() << "The correction evidence could not be read:"
                                              << decoded.error().description();
    }
    // The whole original goes aside (once) before the next save writes over it.
    m_storage.keepUnreadableAside(storageKey(), *bytes);
    return decoded ? std::move(decoded).value() : CorrectionLearningSnapshot::empty();
}

Result<Done, CorrectionLearningStoreError> CorrectionLearningStore::save(const CorrectionLearningSnapshot& snapshot)
{
    if (snapshot.records.size() > maxRecords)
        return Unexpected { CorrectionLearningStoreError::capacityExceeded };
    const QByteArray bytes = encode(snapshot);
    if (bytes.isEmpty())
        return Unexpected { CorrectionLearningStoreError::encodingFailed };
    m_storage.setData(bytes, storageKey());
    // Saved with the dictionary term it confirms (or as the person's reset of it, told done at
    // once), so a kill before the domain's delay must not leave one without the other.
    m_storage.defaults()->writeSoon();
    return Done {};
}

} // namespace venkal
