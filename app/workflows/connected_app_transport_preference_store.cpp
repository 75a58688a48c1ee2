#include "app/workflows/connected_app_transport_preference_store.h"

#include "app/storage/json_decoding.h"
#include "platform/system/time/reference_date.h"
#include "platform/system/files/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace venkal {
namespace {

JsonResult<ConnectedAppTransportPreferenceKey> decodeKey(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(accountScope, json::readRequired(object, QStringLiteral("accountScope"), path, json::readString));
    VENKAL_JSON_TRY(environment, json::readRequired(object, QStringLiteral("environment"), path, json::readString));
    VENKAL_JSON_TRY(appID,
        json::readRequired(object, QStringLiteral("appID"), path, json::readRawValue<ConnectedAppID>));
    return ConnectedAppTransportPreferenceKey { accountScope, environment, appID };
}

JsonResult<QDateTime> decodeDate(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(seconds, json::readDouble(value, path));
    if (const std::optional<QDateTime> date = dateFromReferenceSeconds(seconds))
        return *date;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("Date is out of range.")) };
}

JsonResult<ConnectedAppStoredTransportPreference> decodeRecord(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(key, json::readRequired(object, QStringLiteral("key"), path, decodeKey));
    VENKAL_JSON_TRY(transport,
        json::readRequired(object, QStringLiteral("transport"), path, json::readRawValue<ConnectedAppTransportKind>));
    VENKAL_JSON_TRY(updatedAt, json::readRequired(object, QStringLiteral("updatedAt"), path, decodeDate));
    return ConnectedAppStoredTransportPreference { key, transport, updatedAt };
}

QJsonObject encodeRecord(const ConnectedAppStoredTransportPreference& record)
{
    return QJsonObject {
        { QStringLiteral("key"),
            QJsonObject {
                { QStringLiteral("accountScope"), record.key.accountScope },
                { QStringLiteral("environment"), record.key.environment },
                { QStringLiteral("appID"), rawValue(record.key.appID) },
            } },
        { QStringLiteral("transport"), rawValue(record.transport) },
        { QStringLiteral("updatedAt"), referenceDateSeconds(record.updatedAt) },
    };
}

// The stored list's elements, whatever they hold; nothing when the value is not a JSON array.
QJsonArray storedElements(const UserDefaults& defaults, const QString& storageKey)
{
    const std::optional<QByteArray> data = defaults.dataValue(storageKey);
    if (!data)
        return {};
    JsonResult<QJsonArray> array = json::readArrayDocument(*data);
    return array ? *array : QJsonArray {};
}

} // namespace

bool ConnectedAppTransportPreferenceKey::isValid() const
{
    return !accountScope.trimmed().isEmpty() && !environment.trimmed().isEmpty();
}

QString ConnectedAppTransportPreferenceStore::standardStorageKey()
{
    return QStringLiteral("venkal.connectedApps.transportPreferences.connected_apps_v1");
}

ConnectedAppTransportPreferenceStore::ConnectedAppTransportPreferenceStore(UserDefaults& defaults, QString storageKey)
    : m_defaults(defaults)
    , m_storageKey(std::move(storageKey))
{
}

QList<ConnectedAppStoredTransportPreference> ConnectedAppTransportPreferenceStore::load() const
{
    QList<ConnectedAppStoredTransportPreference> records;
    const QJsonArray elements = storedElements(m_defaults, m_storageKey);
    for (qsizetype index = 0; index < elements.size(); ++index) {
        JsonResult<ConnectedAppStoredTransportPreference> record
            = decodeRecord(elements.at(index), QStringLiteral("[%1]").arg(index));
        if (record && record->key.isValid())
            records.append(std::move(record).value());
    }
    return records;
}

QMap<ConnectedAppID, ConnectedAppTransportKind> ConnectedAppTransportPreferenceStore::preferredTransports(
    const QString& accountScope, const QString& environment) const
{
    QMap<ConnectedAppID, ConnectedAppTransportKind> transports;
    for (const ConnectedAppStoredTransportPreference& record : load()) {
        if (record.key.accountScope == accountScope && record.key.environment == environment)
            transports.insert(record.key.appID, record.transport);
    }
    return transports;
}

void ConnectedAppTransportPreferenceStore::recordExplicit(
    const ConnectedAppTransportPreferenceKey& key, ConnectedAppTransportKind transport, const QDateTime& now)
{
    if (!key.isValid())
        return;
    // Rewritten from the stored elements rather than from load(): a record this build cannot
    // read (a transport a later build added) is another account's or application's choice and
    // stays; only the records of this key and those with an invalid key go.
    QJsonArray kept;
    const QJsonArray elements = storedElements(m_defaults, m_storageKey);
    for (qsizetype index = 0; index < elements.size(); ++index) {
        const JsonResult<ConnectedAppStoredTransportPreference> record
            = decodeRecord(elements.at(index), QStringLiteral("[%1]").arg(index));
        if (!record) {
            const JsonResult<ConnectedAppTransportPreferenceKey> recordKey
                = decodeKey(elements.at(index).toObject().value(QStringLiteral("key")), QString());
            if (!recordKey || !(*recordKey == key))
                kept.append(elements.at(index));
            continue;
        }
        if (record->key.isValid() && !(record->key == key))
            kept.append(encodeRecord(*record));
    }
    kept.append(encodeRecord({ key, transport, now }));
    m_defaults.set(m_storageKey, QJsonDocument(kept).toJson(QJsonDocument::Compact));
    // The person's choice of a way to reach an app holds from the moment it is made.
    m_defaults.writeSoon();
}

} // namespace venkal
