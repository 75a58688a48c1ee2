#include "voice-commands/models/capability/voice_command_capability_snapshot.h"

#include "voice-commands/models/voice_command_coding.h"

#include <QHash>
#include <QSet>

namespace venkal {

using namespace voice_command_coding;

namespace {

// Characters here are user-perceived ones; the UTF-16 length bounds them from above.
bool withinCharacters(const QString& text, qsizetype limit)
{
    return !text.isEmpty() && (text.size() <= limit || characterCount(text) <= limit);
}

bool isValidConnection(const VoiceCommandCapabilityConnection& connection)
{
    const QString instance = connection.connectorInstanceID.trimmed();
    if (!withinCharacters(instance, 128))
        return false;
    const QString revision = connection.destinationRevision.trimmed();
    if (!withinCharacters(revision, 128))
        return false;
    if (connection.targetTokens.size() > 32)
        return false;
    QSet<QString> tokens;
    for (const QString& token : connection.targetTokens) {
        if (tokens.contains(token) || !withinCharacters(token, 256))
            return false;
        tokens.insert(token);
    }
    if (connection.operationManifests.size() > 32)
        return false;
    if (connection.defaultTargetToken && !tokens.contains(*connection.defaultTargetToken))
        return false;
    for (const VoiceCommandOperationManifest& manifest : connection.operationManifests) {
        if (manifest.contract != QLatin1String(VoiceCommandOperationManifest::contractName) || manifest.connectorInstanceID != instance
            || manifest.connectorKind != connection.connectorKind || manifest.destinationRevision != revision
            || manifest.effectClass != QLatin1String("create_only"))
            return false;
    }
    return true;
}

} // namespace

JsonResult<VoiceCommandCapabilityConnection> VoiceCommandCapabilityConnection::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandCapabilityConnection connection;
    VENKAL_JSON_TRY(instance, requiredString(object, QStringLiteral("connector_instance_id"), path));
    connection.connectorInstanceID = instance;
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("connector_kind"), path, decodeVoiceWorkflowConnectorKind));
    connection.connectorKind = kind;
    VENKAL_JSON_TRY(app, json::readRequired(object, QStringLiteral("app_id"), path, json::readRawValue<ConnectedAppID>));
    connection.appID = app;
    VENKAL_JSON_TRY(transport, json::readRequired(object, QStringLiteral("transport_kind"), path, json::readRawValue<ConnectedAppTransportKind>));
    connection.transportKind = transport;
    VENKAL_JSON_TRY(preferred, requiredBool(object, QStringLiteral("is_preferred_transport"), path));
    connection.isPreferredTransport = preferred;
    VENKAL_JSON_TRY(enabled, requiredBool(object, QStringLiteral("enabled"), path));
    connection.enabled = enabled;
    VENKAL_JSON_TRY(availability, json::readRequired(object, QStringLiteral("availability"), path,
                                      json::readRawValue<VoiceCommandCapabilityAvailability>));
    connection.availability = availability;
    VENKAL_JSON_TRY(revision, requiredString(object, QStringLiteral("destination_revision"), path));
    connection.destinationRevision = revision;
    VENKAL_JSON_TRY(tokens, requiredStringArray(object, QStringLiteral("target_tokens"), path));
    connection.targetTokens = tokens;
    VENKAL_JSON_TRY(defaultToken, optionalString(object, QStringLiteral("default_target_token"), path));
    connection.defaultTargetToken = defaultToken;
    VENKAL_JSON_TRY(manifests, json::readRequired(object, QStringLiteral("operation_manifests"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandOperationManifest>(list, listPath,
            [](const QJsonValue& element, const QString& elementPath) { return VoiceCommandOperationManifest::decode(element, elementPath); });
    }));
    connection.operationManifests = manifests;
    return connection;
}

OrderedJsonObject VoiceCommandCapabilityConnection::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("connector_instance_id"), connectorInstanceID);
    object.insert(QStringLiteral("connector_kind"), rawValue(connectorKind));
    object.insert(QStringLiteral("app_id"), rawValue(appID));
    object.insert(QStringLiteral("transport_kind"), rawValue(transportKind));
    object.insert(QStringLiteral("is_preferred_transport"), isPreferredTransport);
    object.insert(QStringLiteral("enabled"), enabled);
    object.insert(QStringLiteral("availability"), rawValue(availability));
    object.insert(QStringLiteral("destination_revision"), destinationRevision);
    object.insert(QStringLiteral("target_tokens"), stringArray(targetTokens));
    object.insert(QStringLiteral("default_target_token"), nullableText(defaultTargetToken));
    object.insert(QStringLiteral("operation_manifests"),
        encodeList(operationManifests, [](const VoiceCommandOperationManifest& manifest) { return manifest.encode(); }));
    return object;
}

JsonResult<VoiceCommandCapabilitySnapshot> VoiceCommandCapabilitySnapshot::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(contract, requiredString(object, QStringLiteral("contract"), path));
    VENKAL_JSON_TRY(connections, json::readRequired(object, QStringLiteral("connections"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandCapabilityConnection>(list, listPath, VoiceCommandCapabilityConnection::decode);
    }));
    return VoiceCommandCapabilitySnapshot { contract, connections };
}

OrderedJsonObject VoiceCommandCapabilitySnapshot::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("contract"), contract);
    object.insert(QStringLiteral("connections"),
        encodeList(connections, [](const VoiceCommandCapabilityConnection& connection) { return connection.encode(); }));
    return object;
}

VoiceCommandCapabilitySnapshot VoiceCommandCapabilitySnapshotBuilder::build(const QList<VoiceCommandCapabilityConnection>& connections)
{
    QHash<QString, int> occurrences;
    for (const VoiceCommandCapabilityConnection& connection : connections)
        ++occurrences[connection.connectorInstanceID];
    VoiceCommandCapabilitySnapshot snapshot { QLatin1String(VoiceCommandCapabilitySnapshot::contractName), {} };
    for (const VoiceCommandCapabilityConnection& connection : connections) {
        if (occurrences.value(connection.connectorInstanceID) == 1 && isValidConnection(connection))
            snapshot.connections.append(connection);
    }
    return snapshot;
}

JsonResult<VoiceCommandAppPreference> VoiceCommandAppPreference::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("outcome_kind"), path, json::readRawValue<VoiceCommandOutcomeKind>));
    VENKAL_JSON_TRY(profile, requiredString(object, QStringLiteral("profile_id"), path));
    VENKAL_JSON_TRY(connector, requiredString(object, QStringLiteral("connector_id"), path));
    VENKAL_JSON_TRY(instance, requiredString(object, QStringLiteral("connector_instance_id"), path));
    VENKAL_JSON_TRY(revision, requiredString(object, QStringLiteral("capability_revision"), path));
    VENKAL_JSON_TRY(token, requiredString(object, QStringLiteral("target_token"), path));
    VENKAL_JSON_TRY(context, json::readOptional(object, QStringLiteral("context"), path, json::readRawValue<VoiceCommandPreferenceContext>));
    VENKAL_JSON_TRY(mode, json::readOptional(object, QStringLiteral("selection_mode"), path,
                              json::readRawValue<VoiceCommandPreferenceSelectionMode>));
    return VoiceCommandAppPreference { kind, profile, connector, instance, revision, token,
        context.value_or(VoiceCommandPreferenceContext::default_), mode.value_or(VoiceCommandPreferenceSelectionMode::history) };
}

OrderedJsonObject VoiceCommandAppPreference::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("outcome_kind"), rawValue(outcomeKind));
    object.insert(QStringLiteral("profile_id"), profileID);
    object.insert(QStringLiteral("connector_id"), connectorID);
    object.insert(QStringLiteral("connector_instance_id"), connectorInstanceID);
    object.insert(QStringLiteral("capability_revision"), capabilityRevision);
    object.insert(QStringLiteral("target_token"), targetToken);
    object.insert(QStringLiteral("context"), rawValue(context));
    object.insert(QStringLiteral("selection_mode"), rawValue(selectionMode));
    return object;
}

} // namespace venkal
