#include "voice-commands/models/capability/voice_command_capability_profile.h"

#include "voice-commands/models/preview/voice_command_field_value.h"
#include "voice-commands/models/voice_command_coding.h"

namespace venkal {

using namespace voice_command_coding;

using Profile = VoiceCommandCapabilityProfile;

JsonResult<Profile::Operation> Profile::Operation::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(tool, requiredString(object, QStringLiteral("tool_name"), path));
    VENKAL_JSON_TRY(effect, requiredString(object, QStringLiteral("effect_class"), path));
    VENKAL_JSON_TRY(fingerprint, requiredString(object, QStringLiteral("schema_fingerprint"), path));
    return Operation { tool, effect, fingerprint };
}

OrderedJsonObject Profile::Operation::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("tool_name"), toolName);
    object.insert(QStringLiteral("effect_class"), effectClass);
    object.insert(QStringLiteral("schema_fingerprint"), schemaFingerprint);
    return object;
}

JsonResult<Profile::ProfileTargetContract> Profile::ProfileTargetContract::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(mode, requiredString(object, QStringLiteral("mode"), path));
    VENKAL_JSON_TRY(token, optionalString(object, QStringLiteral("target_token"), path));
    VENKAL_JSON_TRY(revision, optionalString(object, QStringLiteral("target_revision"), path));
    VENKAL_JSON_TRY(argument, optionalString(object, QStringLiteral("provider_argument"), path));
    return ProfileTargetContract { mode, token, revision, argument };
}

OrderedJsonObject Profile::ProfileTargetContract::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("mode"), mode);
    insertIfPresent(object, QStringLiteral("target_token"), targetToken);
    insertIfPresent(object, QStringLiteral("target_revision"), targetRevision);
    insertIfPresent(object, QStringLiteral("provider_argument"), providerArgument);
    return object;
}

JsonResult<Profile::ProfileResultContract> Profile::ProfileResultContract::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(objectPath, requiredString(object, QStringLiteral("object_id_path"), path));
    VENKAL_JSON_TRY(read, requiredString(object, QStringLiteral("read_operation"), path));
    VENKAL_JSON_TRY(argument, requiredString(object, QStringLiteral("read_object_id_argument"), path));
    VENKAL_JSON_TRY(verified, requiredStringArray(object, QStringLiteral("verified_fields"), path));
    return ProfileResultContract { objectPath, read, argument, verified };
}

OrderedJsonObject Profile::ProfileResultContract::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("object_id_path"), objectIDPath);
    object.insert(QStringLiteral("read_operation"), readOperation);
    object.insert(QStringLiteral("read_object_id_argument"), readObjectIDArgument);
    object.insert(QStringLiteral("verified_fields"), stringArray(verifiedFields));
    return object;
}

JsonResult<Profile> Profile::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    Profile profile;
    VENKAL_JSON_TRY(contract, requiredString(object, QStringLiteral("contract"), path));
    profile.contract = contract;
    VENKAL_JSON_TRY(id, requiredString(object, QStringLiteral("profile_id"), path));
    profile.profileID = id;
    VENKAL_JSON_TRY(connector, requiredString(object, QStringLiteral("connector_id"), path));
    profile.connectorID = connector;
    VENKAL_JSON_TRY(displayName, requiredString(object, QStringLiteral("display_name_key"), path));
    profile.displayNameKey = displayName;
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("connector_kind"), path, decodeVoiceWorkflowConnectorKind));
    profile.connectorKind = kind;
    VENKAL_JSON_TRY(instance, optionalString(object, QStringLiteral("connector_instance_id"), path));
    profile.connectorInstanceID = instance;
    VENKAL_JSON_TRY(trust, requiredString(object, QStringLiteral("trust_class"), path));
    profile.trustClass = trust;
    VENKAL_JSON_TRY(operation, json::readRequired(object, QStringLiteral("operation"), path, Operation::decode));
    profile.operation = operation;
    VENKAL_JSON_TRY(kinds, json::readRequired(object, QStringLiteral("accepted_outcome_kinds"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandOutcomeKind>(list, listPath, json::readRawValue<VoiceCommandOutcomeKind>);
    }));
    profile.acceptedOutcomeKinds = kinds;
    VENKAL_JSON_TRY(required, requiredStringArray(object, QStringLiteral("required_canonical_fields"), path));
    profile.requiredCanonicalFields = required;
    VENKAL_JSON_TRY(optional, requiredStringArray(object, QStringLiteral("optional_canonical_fields"), path));
    profile.optionalCanonicalFields = optional;
    VENKAL_JSON_TRY(bindings, json::readRequired(object, QStringLiteral("bindings"), path, decodeVoiceCommandFieldBindings));
    profile.bindings = bindings;
    VENKAL_JSON_TRY(target, json::readRequired(object, QStringLiteral("target_contract"), path, ProfileTargetContract::decode));
    profile.targetContract = target;
    VENKAL_JSON_TRY(result, json::readRequired(object, QStringLiteral("result_contract"), path, ProfileResultContract::decode));
    profile.resultContract = result;
    VENKAL_JSON_TRY(location, requiredString(object, QStringLiteral("execution_location"), path));
    profile.executionLocation = location;
    VENKAL_JSON_TRY(revision, requiredString(object, QStringLiteral("capability_revision"), path));
    profile.capabilityRevision = revision;
    VENKAL_JSON_TRY(approval, requiredString(object, QStringLiteral("approval_state"), path));
    profile.approvalState = approval;
    VENKAL_JSON_TRY(evidence, requiredString(object, QStringLiteral("success_evidence"), path));
    profile.successEvidence = evidence;
    return profile;
}

OrderedJsonObject Profile::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("contract"), contract);
    object.insert(QStringLiteral("profile_id"), profileID);
    object.insert(QStringLiteral("connector_id"), connectorID);
    object.insert(QStringLiteral("display_name_key"), displayNameKey);
    object.insert(QStringLiteral("connector_kind"), rawValue(connectorKind));
    insertIfPresent(object, QStringLiteral("connector_instance_id"), connectorInstanceID);
    object.insert(QStringLiteral("trust_class"), trustClass);
    object.insert(QStringLiteral("operation"), operation.encode());
    QJsonArray kinds;
    for (const VoiceCommandOutcomeKind kind : acceptedOutcomeKinds)
        kinds.append(rawValue(kind));
    object.insert(QStringLiteral("accepted_outcome_kinds"), kinds);
    object.insert(QStringLiteral("required_canonical_fields"), stringArray(requiredCanonicalFields));
    object.insert(QStringLiteral("optional_canonical_fields"), stringArray(optionalCanonicalFields));
    object.insert(QStringLiteral("bindings"), encodeVoiceCommandFieldBindings(bindings));
    object.insert(QStringLiteral("target_contract"), targetContract.encode());
    object.insert(QStringLiteral("result_contract"), resultContract.encode());
    object.insert(QStringLiteral("execution_location"), executionLocation);
    object.insert(QStringLiteral("capability_revision"), capabilityRevision);
    object.insert(QStringLiteral("approval_state"), approvalState);
    object.insert(QStringLiteral("success_evidence"), successEvidence);
    return object;
}

JsonResult<VoiceCommandCapabilityProfileDraft> VoiceCommandCapabilityProfileDraft::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(contract, requiredString(object, QStringLiteral("contract"), path));
    VENKAL_JSON_TRY(profile, json::readRequired(object, QStringLiteral("profile"), path,
                                 [](const QJsonValue& profileValue, const QString& profilePath) { return Profile::decode(profileValue, profilePath); }));
    return VoiceCommandCapabilityProfileDraft { contract, profile };
}

OrderedJsonObject VoiceCommandCapabilityProfileDraft::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("contract"), contract);
    object.insert(QStringLiteral("profile"), profile.encode());
    return object;
}

} // namespace venkal
