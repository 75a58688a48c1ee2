#include "app/assistants/expression_history_entry.h"

#include "app/assistants/expression_json_values.h"
#include "app/settings/translation_target_language.h"
#include "app/storage/raw_value_enum.h"

namespace venkal {

namespace {

const QString entryIDKey = QStringLiteral("id");
const QString entryCreatedAtKey = QStringLiteral("createdAt");
const QString entryTranslationTargetLanguageKey = QStringLiteral("translationTargetLanguage");

} // namespace

JsonResult<ExpressionHistoryEntry> ExpressionHistoryEntry::decode(const QJsonValue& value, const QString& path)
{
    using namespace json;
    VENKAL_JSON_TRY(object, readObject(value, path));
    ExpressionHistoryEntry entry;

    const auto idValue = presentValue(object, entryIDKey);
    if (!idValue)
        return Unexpected { keyNotFound(joinPath(path, entryIDKey)) };
    VENKAL_JSON_TRY(id, expression_json::readUuid(*idValue, joinPath(path, entryIDKey)));
    entry.id = id;

    const auto createdAtValue = presentValue(object, entryCreatedAtKey);
    if (!createdAtValue)
        return Unexpected { keyNotFound(joinPath(path, entryCreatedAtKey)) };
    VENKAL_JSON_TRY(createdAt, expression_json::readDate(*createdAtValue, joinPath(path, entryCreatedAtKey)));
    entry.createdAt = createdAt;

    object.remove(entryIDKey);
    object.remove(entryCreatedAtKey);
    entry.otherFields = object;
    return entry;
}

QJsonObject ExpressionHistoryEntry::toJson() const
{
    QJsonObject object = otherFields;
    object.insert(entryIDKey, expression_json::uuidValue(id));
    object.insert(entryCreatedAtKey, expression_json::dateValue(createdAt));
    return object;
}

QJsonObject DeliveredHistoryRecord::toJson() const
{
    QJsonObject object { { QStringLiteral("entry"), entry.toJson() } };
    if (dataNamespace)
        object.insert(QStringLiteral("dataNamespace"), *dataNamespace);
    return object;
}

std::optional<DeliveredHistoryRecord> DeliveredHistoryRecord::fromJson(const QJsonObject& object)
{
    JsonResult<ExpressionHistoryEntry> entry = ExpressionHistoryEntry::decode(object.value(QStringLiteral("entry")));
    if (!entry)
        return std::nullopt;
    DeliveredHistoryRecord record { *entry, std::nullopt };
    if (const QJsonValue space = object.value(QStringLiteral("dataNamespace")); space.isString())
        record.dataNamespace = space.toString();
    else if (!space.isUndefined())
        return std::nullopt;
    return record;
}

std::optional<TranslationTargetLanguage> ExpressionHistoryEntry::translationTargetLanguage() const
{
    const QJsonValue stored = otherFields.value(entryTranslationTargetLanguageKey);
    if (!stored.isString())
        return std::nullopt;
    return fromRawValue<TranslationTargetLanguage>(stored.toString());
}

void ExpressionHistoryEntry::setTranslationTargetLanguage(const std::optional<TranslationTargetLanguage>& language)
{
    if (language)
        otherFields.insert(entryTranslationTargetLanguageKey, rawValue(*language));
    else
        otherFields.remove(entryTranslationTargetLanguageKey);
}

QSet<QUuid> historyEntryIDs(const QList<ExpressionHistoryEntry>& entries)
{
    QSet<QUuid> ids;
    for (const ExpressionHistoryEntry& entry : entries)
        ids.insert(entry.id);
    return ids;
}

} // namespace venkal
