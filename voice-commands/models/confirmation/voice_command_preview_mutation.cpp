#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"

#include "voice-commands/models/preview/voice_command_field_value.h"
#include "voice-commands/models/voice_command_coding.h"

namespace venkal {

using namespace voice_command_coding;

JsonResult<VoiceCommandPreviewMutation> VoiceCommandPreviewMutation::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(operation, json::readRequired(object, QStringLiteral("operation"), path,
                                   json::readRawValue<VoiceCommandPreviewOperation>));
    VENKAL_JSON_TRY(outcome, requiredString(object, QStringLiteral("outcome_id"), path));
    VENKAL_JSON_TRY(field, optionalString(object, QStringLiteral("field_name"), path));
    VENKAL_JSON_TRY(fieldValue, json::readOptional(object, QStringLiteral("value"), path, decodeVoiceCommandFieldValue));
    VENKAL_JSON_TRY(connector, optionalString(object, QStringLiteral("connector_id"), path));
    VENKAL_JSON_TRY(token, optionalString(object, QStringLiteral("target_token"), path));
    VENKAL_JSON_TRY(instance, optionalString(object, QStringLiteral("connector_instance_id"), path));
    return VoiceCommandPreviewMutation { operation, outcome, field, fieldValue, connector, token, instance };
}

OrderedJsonObject VoiceCommandPreviewMutation::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("operation"), rawValue(operation));
    object.insert(QStringLiteral("outcome_id"), outcomeID);
    object.insert(QStringLiteral("field_name"), nullableText(fieldName));
    if (value)
        object.insert(QStringLiteral("value"), encodeVoiceCommandFieldValue(*value));
    else
        object.insert(QStringLiteral("value"), QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("connector_id"), nullableText(connectorID));
    object.insert(QStringLiteral("target_token"), nullableText(targetToken));
    insertIfPresent(object, QStringLiteral("connector_instance_id"), connectorInstanceID);
    return object;
}

OrderedJsonObject VoiceCommandPreviewPatch::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("plan_id"), planID);
    object.insert(QStringLiteral("base_version"), baseVersion);
    object.insert(QStringLiteral("operation"), rawValue(operation));
    object.insert(QStringLiteral("outcome_id"), outcomeID);
    insertIfPresent(object, QStringLiteral("field_name"), fieldName);
    if (value)
        object.insert(QStringLiteral("value"), encodeVoiceCommandFieldValue(*value));
    insertIfPresent(object, QStringLiteral("connector_id"), connectorID);
    insertIfPresent(object, QStringLiteral("target_token"), targetToken);
    object.insert(QStringLiteral("client_mutation_id"), clientMutationID);
    insertIfPresent(object, QStringLiteral("connector_instance_id"), connectorInstanceID);
    return object;
}

JsonResult<QList<VoiceCommandPreviewMutation>> decodeVoiceCommandPreviewMutations(const QJsonValue& value, const QString& path)
{
    return decodeList<VoiceCommandPreviewMutation>(value, path, VoiceCommandPreviewMutation::decode);
}

OrderedJsonArray encodeVoiceCommandPreviewMutations(const QList<VoiceCommandPreviewMutation>& mutations)
{
    return encodeList(mutations, [](const VoiceCommandPreviewMutation& mutation) { return mutation.encode(); });
}

JsonResult<VoiceCommandConfirmPreviewRequest> VoiceCommandConfirmPreviewRequest::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(plan, json::readRequired(object, QStringLiteral("basePlan"), path,
                              [](const QJsonValue& planValue, const QString& planPath) { return VoiceCommandPreviewPlan::decode(planValue, planPath); }));
    VENKAL_JSON_TRY(version, requiredInt64(object, QStringLiteral("baseVersion"), path));
    VENKAL_JSON_TRY(client, requiredString(object, QStringLiteral("clientMutationID"), path));
    VENKAL_JSON_TRY(mutations, json::readRequired(object, QStringLiteral("mutations"), path, decodeVoiceCommandPreviewMutations));
    return VoiceCommandConfirmPreviewRequest { plan, version, client, mutations };
}

OrderedJsonObject VoiceCommandConfirmPreviewRequest::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("basePlan"), basePlan.encode());
    object.insert(QStringLiteral("baseVersion"), baseVersion);
    object.insert(QStringLiteral("clientMutationID"), clientMutationID);
    object.insert(QStringLiteral("mutations"), encodeVoiceCommandPreviewMutations(mutations));
    return object;
}

} // namespace venkal
