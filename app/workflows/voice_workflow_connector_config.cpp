#include "app/workflows/voice_workflow_connector_config.h"

#include "platform/system/time/reference_date.h"

#include <QHash>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <limits>

namespace venkal {

namespace {

JsonResult<QDateTime> readReferenceDate(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(seconds, json::readDouble(value, path));
    const std::optional<QDateTime> date = dateFromReferenceSeconds(seconds);
    if (!date)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Date is out of range")) };
    return *date;
}

// The canonical 36-character text, either letter case; braces and other spellings refused.
JsonResult<QUuid> readUUID(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, json::readString(value, path));
    const QUuid id = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    if (id.isNull() && text.compare(QLatin1String("00000000-0000-0000-0000-000000000000")) != 0)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Attempted to decode UUID from invalid UUID string.")) };
    return id;
}

JsonResult<VoiceWorkflowNotionInbox> readInbox(const QJsonValue& value, const QString& path)
{
    return VoiceWorkflowNotionInbox::decode(value, path);
}

} // namespace

JsonResult<VoiceWorkflowNotionInbox> VoiceWorkflowNotionInbox::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowNotionInbox inbox;
    VENKAL_JSON_TRY(type, json::readRequired(object, QStringLiteral("type"), path, json::readString));
    VENKAL_JSON_TRY(id, json::readRequired(object, QStringLiteral("id"), path, json::readString));
    VENKAL_JSON_TRY(displayName, json::readRequired(object, QStringLiteral("displayName"), path, json::readString));
    VENKAL_JSON_TRY(titleProperty, json::readOptional(object, QStringLiteral("titlePropertyName"), path, json::readString));
    inbox.type = type;
    inbox.id = id;
    inbox.displayName = displayName;
    inbox.titlePropertyName = titleProperty;
    return inbox;
}

OrderedJsonObject VoiceWorkflowNotionInbox::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("displayName"), displayName);
    if (titlePropertyName)
        object.insert(QStringLiteral("titlePropertyName"), *titlePropertyName);
    return object;
}

QString VoiceWorkflowConnectorConfig::effectiveDisplayName() const
{
    const QString trimmed = displayName.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    static const std::array<const char*, 12> fixedNames { "Flomo", "Obsidian", "Mail drafts", "Notes", "Tasks", "Calendar",
        "Things 3", "Todoist", "Notion", "Gmail", "Google Calendar", "Remote MCP" };
    return QString::fromLatin1(fixedNames[static_cast<std::size_t>(kind)]);
}

JsonResult<VoiceWorkflowConnectorConfig> VoiceWorkflowConnectorConfig::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowConnectorConfig connector;
    VENKAL_JSON_TRY(id, json::readRequired(object, QStringLiteral("id"), path, readUUID));
    VENKAL_JSON_TRY(displayName, json::readRequired(object, QStringLiteral("displayName"), path, json::readString));
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("kind"), path, decodeVoiceWorkflowConnectorKind));
    VENKAL_JSON_TRY(endpoint, json::readRequired(object, QStringLiteral("endpointURLString"), path, json::readString));
    VENKAL_JSON_TRY(transport,
        json::readRequired(object, QStringLiteral("transport"), path, json::readRawValue<VoiceWorkflowTransport>));
    VENKAL_JSON_TRY(appTransport, json::readOptional(object, QStringLiteral("connectedAppTransport"), path,
                                      json::readRawValue<ConnectedAppTransportKind>));
    VENKAL_JSON_TRY(isEnabled, json::readRequired(object, QStringLiteral("isEnabled"), path, json::readBool));
    VENKAL_JSON_TRY(autoDispatch, json::readRequired(object, QStringLiteral("autoDispatchPersonalCapture"), path, json::readBool));
    VENKAL_JSON_TRY(createdAt, json::readRequired(object, QStringLiteral("createdAt"), path, readReferenceDate));
    VENKAL_JSON_TRY(updatedAt, json::readRequired(object, QStringLiteral("updatedAt"), path, readReferenceDate));
    VENKAL_JSON_TRY(validatedAt, json::readOptional(object, QStringLiteral("validatedAt"), path, readReferenceDate));
    VENKAL_JSON_TRY(validationError, json::readOptional(object, QStringLiteral("validationError"), path, json::readString));
    VENKAL_JSON_TRY(toolCount, json::readOptional(object, QStringLiteral("lastKnownToolCount"), path, json::readInt64));
    VENKAL_JSON_TRY(inbox, json::readOptional(object, QStringLiteral("notionInbox"), path, readInbox));
    VENKAL_JSON_TRY(secretUnconfirmedAt, json::readOptional(object, QStringLiteral("secretUnconfirmedAt"), path, readReferenceDate));
    connector.id = id;
    connector.displayName = displayName;
    connector.kind = kind;
    connector.endpointURLString = endpoint;
    connector.transport = transport;
    connector.connectedAppTransport = appTransport;
    connector.isEnabled = isEnabled;
    connector.autoDispatchPersonalCapture = autoDispatch;
    connector.createdAt = createdAt;
    connector.updatedAt = updatedAt;
    connector.validatedAt = validatedAt;
    connector.validationError = validationError;
    connector.lastKnownToolCount = toolCount;
    connector.notionInbox = inbox;
    connector.secretUnconfirmedAt = secretUnconfirmedAt;
    return connector;
}

OrderedJsonObject VoiceWorkflowConnectorConfig::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("displayName"), displayName);
    object.insert(QStringLiteral("kind"), rawValue(kind));
    object.insert(QStringLiteral("endpointURLString"), endpointURLString);
    object.insert(QStringLiteral("transport"), rawValue(transport));
    if (connectedAppTransport)
        object.insert(QStringLiteral("connectedAppTransport"), rawValue(*connectedAppTransport));
    object.insert(QStringLiteral("isEnabled"), isEnabled);
    object.insert(QStringLiteral("autoDispatchPersonalCapture"), autoDispatchPersonalCapture);
    object.insert(QStringLiteral("createdAt"), referenceDateSeconds(createdAt));
    object.insert(QStringLiteral("updatedAt"), referenceDateSeconds(updatedAt));
    if (validatedAt)
        object.insert(QStringLiteral("validatedAt"), referenceDateSeconds(*validatedAt));
    if (validationError)
        object.insert(QStringLiteral("validationError"), *validationError);
    if (lastKnownToolCount)
        object.insert(QStringLiteral("lastKnownToolCount"), *lastKnownToolCount);
    if (notionInbox)
        object.insert(QStringLiteral("notionInbox"), notionInbox->encode());
    if (secretUnconfirmedAt)
        object.insert(QStringLiteral("secretUnconfirmedAt"), referenceDateSeconds(*secretUnconfirmedAt));
    return object;
}

JsonResult<MCPIntentPreference> MCPIntentPreference::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    MCPIntentPreference preference;
    VENKAL_JSON_TRY(category, json::readRequired(object, QStringLiteral("intentCategory"), path,
                                  json::readRawValue<VoiceWorkflowIntentCategory>));
    VENKAL_JSON_TRY(actionKind, json::readOptional(object, QStringLiteral("actionKind"), path, json::readString));
    VENKAL_JSON_TRY(serverID, json::readRequired(object, QStringLiteral("mcpServerID"), path, json::readString));
    VENKAL_JSON_TRY(toolName, json::readRequired(object, QStringLiteral("toolName"), path, json::readString));
    VENKAL_JSON_TRY(lastUsedAt, json::readRequired(object, QStringLiteral("lastUsedAt"), path, readReferenceDate));
    VENKAL_JSON_TRY(hitCount, json::readRequired(object, QStringLiteral("hitCount"), path, json::readInt64));
    preference.intentCategory = category;
    preference.actionKind = actionKind;
    preference.mcpServerID = serverID;
    preference.toolName = toolName;
    preference.lastUsedAt = lastUsedAt;
    preference.hitCount = hitCount;
    return preference;
}

OrderedJsonObject MCPIntentPreference::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("intentCategory"), rawValue(intentCategory));
    if (actionKind)
        object.insert(QStringLiteral("actionKind"), *actionKind);
    object.insert(QStringLiteral("mcpServerID"), mcpServerID);
    object.insert(QStringLiteral("toolName"), toolName);
    object.insert(QStringLiteral("lastUsedAt"), referenceDateSeconds(lastUsedAt));
    object.insert(QStringLiteral("hitCount"), hitCount);
    return object;
}

namespace {

template <class T> size_t hashConnectorOptional(const std::optional<T>& value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

size_t hashConnectorDate(const QDateTime& date, size_t seed)
{
    return qHashMulti(seed, date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
}

} // namespace

size_t qHash(const VoiceWorkflowNotionInbox& inbox, size_t seed)
{
    return hashConnectorOptional(inbox.titlePropertyName, qHashMulti(seed, inbox.type, inbox.id, inbox.displayName));
}

size_t qHash(const VoiceWorkflowConnectorConfig& connector, size_t seed)
{
    size_t hash = qHashMulti(seed, connector.id, connector.displayName, int(connector.kind), connector.endpointURLString,
        int(connector.transport), connector.isEnabled, connector.autoDispatchPersonalCapture);
    hash = hashConnectorOptional(connector.connectedAppTransport ? std::optional<int>(int(*connector.connectedAppTransport)) : std::nullopt, hash);
    hash = hashConnectorDate(connector.createdAt, hash);
    hash = hashConnectorDate(connector.updatedAt, hash);
    hash = connector.validatedAt ? hashConnectorDate(*connector.validatedAt, hash) : qHashMulti(hash, false);
    hash = hashConnectorOptional(connector.validationError, hash);
    hash = hashConnectorOptional(connector.lastKnownToolCount, hash);
    hash = connector.secretUnconfirmedAt ? hashConnectorDate(*connector.secretUnconfirmedAt, hash) : qHashMulti(hash, false);
    return connector.notionInbox ? qHash(*connector.notionInbox, hash) : qHashMulti(hash, false);
}

size_t qHash(const MCPIntentPreference& preference, size_t seed)
{
    size_t hash = qHashMulti(seed, int(preference.intentCategory), preference.mcpServerID, preference.toolName, preference.hitCount);
    hash = hashConnectorOptional(preference.actionKind, hash);
    return hashConnectorDate(preference.lastUsedAt, hash);
}

} // namespace venkal
