#include "voice-commands/models/capability/voice_command_operation_manifest.h"

#include "voice-commands/models/preview/voice_command_field_value.h"
#include "voice-commands/models/voice_command_coding.h"

namespace venkal {

using namespace voice_command_coding;

JsonResult<VoiceCommandToolAnnotations> VoiceCommandToolAnnotations::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(readOnly, requiredBool(object, QStringLiteral("read_only"), path));
    VENKAL_JSON_TRY(destructive, requiredBool(object, QStringLiteral("destructive"), path));
    VENKAL_JSON_TRY(idempotent, requiredBool(object, QStringLiteral("idempotent"), path));
    VENKAL_JSON_TRY(openWorld, requiredBool(object, QStringLiteral("open_world"), path));
    return VoiceCommandToolAnnotations { readOnly, destructive, idempotent, openWorld };
}

OrderedJsonObject VoiceCommandToolAnnotations::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("read_only"), readOnly);
    object.insert(QStringLiteral("destructive"), destructive);
    object.insert(QStringLiteral("idempotent"), idempotent);
    object.insert(QStringLiteral("open_world"), openWorld);
    return object;
}

JsonResult<VoiceCommandToolOperation> VoiceCommandToolOperation::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(tool, requiredString(object, QStringLiteral("tool_name"), path));
    VENKAL_JSON_TRY(input, json::readRequired(object, QStringLiteral("input_schema"), path, VoiceCommandJSONValue::decode));
    VENKAL_JSON_TRY(output, json::readRequired(object, QStringLiteral("output_schema"), path, VoiceCommandJSONValue::decode));
    VENKAL_JSON_TRY(annotations, json::readRequired(object, QStringLiteral("annotations"), path, VoiceCommandToolAnnotations::decode));
    return VoiceCommandToolOperation { tool, input, output, annotations };
}

OrderedJsonObject VoiceCommandToolOperation::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("tool_name"), toolName);
    object.insert(QStringLiteral("input_schema"), inputSchema.encode());
    object.insert(QStringLiteral("output_schema"), outputSchema.encode());
    object.insert(QStringLiteral("annotations"), annotations.encode());
    return object;
}

JsonResult<VoiceCommandFieldBinding> VoiceCommandFieldBinding::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(field, requiredString(object, QStringLiteral("provider_field"), path));
    VENKAL_JSON_TRY(source, requiredString(object, QStringLiteral("source"), path));
    return VoiceCommandFieldBinding { field, source };
}

OrderedJsonObject VoiceCommandFieldBinding::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("provider_field"), providerField);
    object.insert(QStringLiteral("source"), source);
    return object;
}

JsonResult<QList<VoiceCommandFieldBinding>> decodeVoiceCommandFieldBindings(const QJsonValue& value, const QString& path)
{
    return decodeList<VoiceCommandFieldBinding>(value, path, VoiceCommandFieldBinding::decode);
}

OrderedJsonArray encodeVoiceCommandFieldBindings(const QList<VoiceCommandFieldBinding>& bindings)
{
    return encodeList(bindings, [](const VoiceCommandFieldBinding& binding) { return binding.encode(); });
}

JsonResult<VoiceCommandTargetContract> VoiceCommandTargetContract::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(mode, requiredString(object, QStringLiteral("mode"), path));
    VENKAL_JSON_TRY(token, requiredString(object, QStringLiteral("target_token"), path));
    VENKAL_JSON_TRY(revision, requiredString(object, QStringLiteral("target_revision"), path));
    VENKAL_JSON_TRY(argument, requiredString(object, QStringLiteral("provider_argument"), path));
    return VoiceCommandTargetContract { mode, token, revision, argument };
}

OrderedJsonObject VoiceCommandTargetContract::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("mode"), mode);
    object.insert(QStringLiteral("target_token"), targetToken);
    object.insert(QStringLiteral("target_revision"), targetRevision);
    object.insert(QStringLiteral("provider_argument"), providerArgument);
    return object;
}

JsonResult<VoiceCommandResultContract> VoiceCommandResultContract::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(objectPath, requiredString(object, QStringLiteral("object_id_path"), path));
    VENKAL_JSON_TRY(argument, requiredString(object, QStringLiteral("read_object_id_argument"), path));
    VENKAL_JSON_TRY(verified, requiredStringArray(object, QStringLiteral("verified_fields"), path));
    return VoiceCommandResultContract { objectPath, argument, verified };
}

OrderedJsonObject VoiceCommandResultContract::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("object_id_path"), objectIDPath);
    object.insert(QStringLiteral("read_object_id_argument"), readObjectIDArgument);
    object.insert(QStringLiteral("verified_fields"), stringArray(verifiedFields));
    return object;
}

JsonResult<VoiceCommandOperationManifest> VoiceCommandOperationManifest::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandOperationManifest manifest;
    VENKAL_JSON_TRY(contract, requiredString(object, QStringLiteral("contract"), path));
    manifest.contract = contract;
    VENKAL_JSON_TRY(instance, requiredString(object, QStringLiteral("connector_instance_id"), path));
    manifest.connectorInstanceID = instance;
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("connector_kind"), path, decodeVoiceWorkflowConnectorKind));
    manifest.connectorKind = kind;
    VENKAL_JSON_TRY(revision, requiredString(object, QStringLiteral("destination_revision"), path));
    manifest.destinationRevision = revision;
    VENKAL_JSON_TRY(outcomeKind, json::readRequired(object, QStringLiteral("outcome_kind"), path, json::readRawValue<VoiceCommandOutcomeKind>));
    manifest.outcomeKind = outcomeKind;
    VENKAL_JSON_TRY(effect, requiredString(object, QStringLiteral("effect_class"), path));
    manifest.effectClass = effect;
    VENKAL_JSON_TRY(create, json::readRequired(object, QStringLiteral("create_operation"), path, VoiceCommandToolOperation::decode));
    manifest.createOperation = create;
    VENKAL_JSON_TRY(read, json::readRequired(object, QStringLiteral("read_operation"), path, VoiceCommandToolOperation::decode));
    manifest.readOperation = read;
    VENKAL_JSON_TRY(bindings, json::readRequired(object, QStringLiteral("bindings"), path, decodeVoiceCommandFieldBindings));
    manifest.bindings = bindings;
    VENKAL_JSON_TRY(target, json::readRequired(object, QStringLiteral("target_contract"), path, VoiceCommandTargetContract::decode));
    manifest.targetContract = target;
    VENKAL_JSON_TRY(result, json::readRequired(object, QStringLiteral("result_contract"), path, VoiceCommandResultContract::decode));
    manifest.resultContract = result;
    VENKAL_JSON_TRY(location, requiredString(object, QStringLiteral("execution_location"), path));
    manifest.executionLocation = location;
    return manifest;
}

OrderedJsonObject VoiceCommandOperationManifest::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("contract"), contract);
    object.insert(QStringLiteral("connector_instance_id"), connectorInstanceID);
    object.insert(QStringLiteral("connector_kind"), rawValue(connectorKind));
    object.insert(QStringLiteral("destination_revision"), destinationRevision);
    object.insert(QStringLiteral("outcome_kind"), rawValue(outcomeKind));
    object.insert(QStringLiteral("effect_class"), effectClass);
    object.insert(QStringLiteral("create_operation"), createOperation.encode());
    object.insert(QStringLiteral("read_operation"), readOperation.encode());
    object.insert(QStringLiteral("bindings"), encodeVoiceCommandFieldBindings(bindings));
    object.insert(QStringLiteral("target_contract"), targetContract.encode());
    object.insert(QStringLiteral("result_contract"), resultContract.encode());
    object.insert(QStringLiteral("execution_location"), executionLocation);
    return object;
}

} // namespace venkal
