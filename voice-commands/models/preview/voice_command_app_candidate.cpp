#include "voice-commands/models/preview/voice_command_app_candidate.h"

#include "voice-commands/models/preview/voice_command_field_value.h"
#include "voice-commands/models/voice_command_coding.h"

#include <QSet>

namespace venkal {

using namespace voice_command_coding;

QString VoiceCommandAppCandidate::id() const
{
    return profileID + QLatin1Char(':') + connectorInstanceID.value_or(QString()) + QLatin1Char(':')
        + targetToken.value_or(QString()) + QLatin1Char(':') + capabilityRevision;
}

JsonResult<VoiceCommandAppCandidate> VoiceCommandAppCandidate::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandAppCandidate candidate;
    if (auto error = readTexts(object, path, { { "profile_id", &candidate.profileID }, { "connector_id", &candidate.connectorID },
                                                 { "display_name_key", &candidate.displayNameKey } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("connector_kind"), path, decodeVoiceWorkflowConnectorKind));
    candidate.connectorKind = kind;
    if (auto error = readOptionalText(object, path, "connector_instance_id", candidate.connectorInstanceID))
        return Unexpected { *error };
    if (auto error = readTexts(object, path, { { "schema_fingerprint", &candidate.schemaFingerprint }, { "tool_name", &candidate.toolName },
                                                 { "capability_revision", &candidate.capabilityRevision },
                                                 { "destination_revision", &candidate.destinationRevision },
                                                 { "execution_location", &candidate.executionLocation } }))
        return Unexpected { *error };
    if (auto error = readOptionalText(object, path, "target_token", candidate.targetToken))
        return Unexpected { *error };
    if (auto error = readOptionalText(object, path, "target_provider_argument", candidate.targetProviderArgument))
        return Unexpected { *error };
    if (auto error = readTexts(object, path, { { "read_tool_name", &candidate.readToolName }, { "object_id_path", &candidate.objectIDPath },
                                                 { "read_object_id_argument", &candidate.readObjectIDArgument } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(verified, requiredStringArray(object, QStringLiteral("verified_fields"), path));
    candidate.verifiedFields = verified;
    if (auto error = readTexts(object, path, { { "success_evidence", &candidate.successEvidence }, { "routing_source", &candidate.routingSource } }))
        return Unexpected { *error };
    return candidate;
}

OrderedJsonObject VoiceCommandAppCandidate::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("profile_id"), profileID);
    object.insert(QStringLiteral("connector_id"), connectorID);
    object.insert(QStringLiteral("display_name_key"), displayNameKey);
    object.insert(QStringLiteral("connector_kind"), rawValue(connectorKind));
    insertIfPresent(object, QStringLiteral("connector_instance_id"), connectorInstanceID);
    object.insert(QStringLiteral("schema_fingerprint"), schemaFingerprint);
    object.insert(QStringLiteral("tool_name"), toolName);
    object.insert(QStringLiteral("capability_revision"), capabilityRevision);
    object.insert(QStringLiteral("destination_revision"), destinationRevision);
    object.insert(QStringLiteral("execution_location"), executionLocation);
    insertIfPresent(object, QStringLiteral("target_token"), targetToken);
    insertIfPresent(object, QStringLiteral("target_provider_argument"), targetProviderArgument);
    object.insert(QStringLiteral("read_tool_name"), readToolName);
    object.insert(QStringLiteral("object_id_path"), objectIDPath);
    object.insert(QStringLiteral("read_object_id_argument"), readObjectIDArgument);
    object.insert(QStringLiteral("verified_fields"), stringArray(verifiedFields));
    object.insert(QStringLiteral("success_evidence"), successEvidence);
    object.insert(QStringLiteral("routing_source"), routingSource);
    return object;
}

JsonResult<VoiceCommandRequestedSelection> VoiceCommandRequestedSelection::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    static const QSet<QString> expected { QStringLiteral("profile_id"), QStringLiteral("connector_id"),
        QStringLiteral("connector_instance_id"), QStringLiteral("target_token") };
    const QStringList keys = object.keys();
    if (QSet<QString>(keys.cbegin(), keys.cend()) != expected)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Unexpected requested selection fields.")) };
    if (!object.contains(QLatin1String("connector_instance_id")))
        return Unexpected { JsonDecodingError { JsonDecodingError::Kind::keyNotFound,
            json::joinPath(path, QStringLiteral("connector_instance_id")), QStringLiteral("Instance is required and nullable.") } };
    VENKAL_JSON_TRY(profile, requiredString(object, QStringLiteral("profile_id"), path));
    VENKAL_JSON_TRY(connector, requiredString(object, QStringLiteral("connector_id"), path));
    VENKAL_JSON_TRY(instance, optionalString(object, QStringLiteral("connector_instance_id"), path));
    VENKAL_JSON_TRY(token, requiredString(object, QStringLiteral("target_token"), path));
    const auto within = [](const QString& text, qsizetype limit) {
        const qsizetype length = unicodeScalarCount(text);
        return length > 0 && length <= limit;
    };
    if (!within(profile, 128) || !within(connector, 128) || !within(token, 256) || (instance && !within(*instance, 128)))
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Invalid requested selection identity.")) };
    return VoiceCommandRequestedSelection { profile, connector, instance, token };
}

OrderedJsonObject VoiceCommandRequestedSelection::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("profile_id"), profileID);
    object.insert(QStringLiteral("connector_id"), connectorID);
    object.insert(QStringLiteral("connector_instance_id"), nullableText(connectorInstanceID));
    object.insert(QStringLiteral("target_token"), targetToken);
    return object;
}

JsonResult<VoiceCommandFieldEditBaseline> VoiceCommandFieldEditBaseline::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    if (object.size() != 1 || !object.contains(QLatin1String("source_value")))
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Invalid field edit baseline.")) };
    VENKAL_JSON_TRY(source, json::readOptional(object, QStringLiteral("source_value"), path, decodeVoiceCommandFieldValue));
    return VoiceCommandFieldEditBaseline { source };
}

OrderedJsonObject VoiceCommandFieldEditBaseline::encode() const
{
    OrderedJsonObject object;
    if (sourceValue)
        object.insert(QStringLiteral("source_value"), encodeVoiceCommandFieldValue(*sourceValue));
    else
        object.insert(QStringLiteral("source_value"), QJsonValue(QJsonValue::Null));
    return object;
}

} // namespace venkal
