#include "content-actions/ledger/content_action_unknown_outcome_markers.h"

#include "content-actions/ledger/content_action_record_coding.h"
#include "app/storage/json_decoding.h"
#include "platform/system/time/reference_date.h"
#include "platform/system/files/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <climits>

namespace venkal {
namespace {

using content_action_coding::readUuid;
using content_action_coding::uuidText;

using Marker = ContentActionUnknownOutcomeMarker;

JsonResult<QDateTime> readDate(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(seconds, json::readDouble(value, path));
    if (const std::optional<QDateTime> date = dateFromReferenceSeconds(seconds))
        return *date;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("not a date")) };
}

JsonResult<Marker> decodeMarker(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    Marker marker;
    VENKAL_JSON_TRY(version, json::readRequired(object, QStringLiteral("version"), path, json::readInt64));
    VENKAL_JSON_TRY(runID, json::readRequired(object, QStringLiteral("runID"), path, readUuid));
    VENKAL_JSON_TRY(account, json::readOptional(object, QStringLiteral("accountNamespace"), path, json::readString));
    VENKAL_JSON_TRY(connectorID, json::readRequired(object, QStringLiteral("connectorID"), path, readUuid));
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("connectorKind"), path, json::readRawValue<VoiceWorkflowConnectorKind>));
    VENKAL_JSON_TRY(updatedAt, json::readRequired(object, QStringLiteral("connectorUpdatedAt"), path, readDate));
    VENKAL_JSON_TRY(fingerprint, json::readRequired(object, QStringLiteral("reviewFingerprint"), path, json::readString));
    VENKAL_JSON_TRY(agentID, json::readOptional(object, QStringLiteral("agentID"), path, readUuid));
    VENKAL_JSON_TRY(startedAt, json::readRequired(object, QStringLiteral("startedAt"), path, readDate));
    if (version < INT_MIN || version > INT_MAX)
        return Unexpected { json::dataCorrupted(json::joinPath(path, QStringLiteral("version")), QStringLiteral("out of range")) };
    return Marker { int(version), runID, account, connectorID, kind, updatedAt, fingerprint, agentID, startedAt };
}

} // namespace

QString ContentActionUnknownOutcomeMarkerStore::standardStorageKey()
{
    return QStringLiteral("venkal.contentAction.unknownOutcomeMarkers.v1");
}

ContentActionUnknownOutcomeMarkerStore::ContentActionUnknownOutcomeMarkerStore(UserDefaults& defaults, QString storageKey)
    : m_defaults(defaults)
    , m_storageKey(std::move(storageKey))
{
}

QList<Marker> ContentActionUnknownOutcomeMarkerStore::load() const
{
    const std::optional<QByteArray> data = m_defaults.dataValue(m_storageKey);
    if (!data)
        return {};
    const JsonResult<QJsonArray> array = json::readArrayDocument(*data);
    if (!array)
        return {};
    QList<Marker> markers;
    for (qsizetype index = 0; index < array->size(); ++index) {
        JsonResult<Marker> marker = decodeMarker(array->at(index), QStringLiteral("[%1]").arg(index));
        // One malformed element makes the whole list unreadable, as it always did.
        if (!marker)
            return {};
        if (marker->version == 1)
            markers.append(std::move(marker).value());
    }
    return markers;
}

QList<Marker> ContentActionUnknownOutcomeMarkerStore::pending(const std::optional<QString>& accountNamespace) const
{
    QList<Marker> markers = load();
    markers.removeIf([&accountNamespace](const Marker& marker) { return marker.accountNamespace != accountNamespace; });
    std::stable_sort(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) { return a.startedAt < b.startedAt; });
    return markers;
}

void ContentActionUnknownOutcomeMarkerStore::remove(const QUuid& runID)
{
    QList<Marker> markers = load();
    markers.removeIf([&runID](const Marker& marker) { return marker.runID == runID; });
    persist(markers);
}

QByteArray ContentActionUnknownOutcomeMarkerStore::encode(const QList<Marker>& markers)
{
    QJsonArray array;
    for (const Marker& marker : markers) {
        QJsonObject object {
            { QStringLiteral("version"), marker.version },
            { QStringLiteral("runID"), uuidText(marker.runID) },
            { QStringLiteral("connectorID"), uuidText(marker.connectorID) },
            { QStringLiteral("connectorKind"), rawValue(marker.connectorKind) },
            { QStringLiteral("connectorUpdatedAt"), referenceDateSeconds(marker.connectorUpdatedAt) },
            { QStringLiteral("reviewFingerprint"), marker.reviewFingerprint },
            { QStringLiteral("startedAt"), referenceDateSeconds(marker.startedAt) },
        };
        if (marker.accountNamespace)
            object.insert(QStringLiteral("accountNamespace"), *marker.accountNamespace);
        if (marker.agentID)
            object.insert(QStringLiteral("agentID"), uuidText(*marker.agentID));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

bool ContentActionUnknownOutcomeMarkerStore::persist(const QList<Marker>& markers)
{
    const QByteArray bytes = encode(markers);
    m_defaults.set(m_storageKey, bytes);
    return m_defaults.dataValue(m_storageKey) == bytes;
}

} // namespace venkal
