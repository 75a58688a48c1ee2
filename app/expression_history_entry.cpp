#include "app/expression_history_entry.h"

#include "app/expression_json_values.h"

namespace venkal {

namespace {

const QString idKey = QStringLiteral("id");
const QString createdAtKey = QStringLiteral("createdAt");

} // namespace

JsonResult<ExpressionHistoryEntry> ExpressionHistoryEntry::decode(const QJsonValue& value, const QString& path)
{
    using namespace json;
    VENKAL_JSON_TRY(object, readObject(value, path));
    ExpressionHistoryEntry entry;

    const auto idValue = presentValue(object, idKey);
    if (!idValue)
        return Unexpected { keyNotFound(joinPath(path, idKey)) };
    VENKAL_JSON_TRY(id, expression_json::readUuid(*idValue, joinPath(path, idKey)));
    entry.id = id;

    const auto createdAtValue = presentValue(object, createdAtKey);
    if (!createdAtValue)
        return Unexpected { keyNotFound(joinPath(path, createdAtKey)) };
    VENKAL_JSON_TRY(createdAt, expression_json::readDate(*createdAtValue, joinPath(path, createdAtKey)));
    entry.createdAt = createdAt;

    object.remove(idKey);
    object.remove(createdAtKey);
    entry.otherFields = object;
    return entry;
}

QJsonObject ExpressionHistoryEntry::toJson() const
{
    QJsonObject object = otherFields;
    object.insert(idKey, expression_json::uuidValue(id));
    object.insert(createdAtKey, expression_json::dateValue(createdAt));
    return object;
}

QSet<QUuid> historyEntryIDs(const QList<ExpressionHistoryEntry>& entries)
{
    QSet<QUuid> ids;
    for (const ExpressionHistoryEntry& entry : entries)
        ids.insert(entry.id);
    return ids;
}

} // namespace venkal
