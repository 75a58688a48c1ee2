#include "voice-workflows/plan/voice_workflow_destination.h"

namespace venkal {

using namespace plan_coding;
using json::readLossyRawValue;
using json::readOptional;
using json::readRequiredNonNull;

JsonResult<VoiceWorkflowDestinationEvidence> VoiceWorkflowDestinationEvidence::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowDestinationEvidence e;
    VENKAL_JSON_TRY(id, readRequiredNonNull(object, QStringLiteral("id"), path, json::readString));
    VENKAL_JSON_TRY(source, readRequiredNonNull(object, QStringLiteral("source"), path,
                                readLossyRawValue<VoiceWorkflowDestinationEvidenceSource>));
    VENKAL_JSON_TRY(explicitness, readRequiredNonNull(object, QStringLiteral("explicitness"), path,
                                      readLossyRawValue<VoiceWorkflowDestinationExplicitness>));
    VENKAL_JSON_TRY(polarity, readRequiredNonNull(object, QStringLiteral("polarity"), path,
                                  readLossyRawValue<VoiceWorkflowDestinationPolarity>));
    VENKAL_JSON_TRY(matchKind, readRequiredNonNull(object, QStringLiteral("match_kind"), path,
                                   readLossyRawValue<VoiceWorkflowDestinationMatchKind>));
    VENKAL_JSON_TRY(providerID, readRequiredNonNull(object, QStringLiteral("provider_id"), path, json::readString));
    VENKAL_JSON_TRY(candidateID, readOptional(object, QStringLiteral("candidate_id"), path, json::readString));
    VENKAL_JSON_TRY(serverID, readOptional(object, QStringLiteral("server_id"), path, json::readString));
    VENKAL_JSON_TRY(toolName, readOptional(object, QStringLiteral("tool_name"), path, json::readString));
    VENKAL_JSON_TRY(operationKind, readRequiredNonNull(object, QStringLiteral("operation_kind"), path, json::readString));
    VENKAL_JSON_TRY(asr, readOptional(object, QStringLiteral("asr_confidence"), path, json::readDouble));
    VENKAL_JSON_TRY(semantic, readOptional(object, QStringLiteral("semantic_confidence"), path, json::readDouble));
    VENKAL_JSON_TRY(agreement, readRequiredNonNull(object, QStringLiteral("agreement"), path,
                                   readLossyRawValue<VoiceWorkflowDestinationAgreement>));
    VENKAL_JSON_TRY(eligible, readRequiredNonNull(object, QStringLiteral("binding_eligible"), path, json::readBool));
    VENKAL_JSON_TRY(reasonCode, readRequiredNonNull(object, QStringLiteral("reason_code"), path, json::readString));
    e.id = id;
    e.source = source;
    e.explicitness = explicitness;
    e.polarity = polarity;
    e.matchKind = matchKind;
    e.providerID = providerID;
    e.candidateID = candidateID;
    e.serverID = serverID;
    e.toolName = toolName;
    e.operationKind = operationKind;
    e.asrConfidence = asr;
    e.semanticConfidence = semantic;
    e.agreement = agreement;
    e.bindingEligible = eligible;
    e.reasonCode = reasonCode;
    return e;
}

OrderedJsonObject VoiceWorkflowDestinationEvidence::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("id"), QJsonValue(id));
    out.insert(QStringLiteral("source"), rawJson(source));
    out.insert(QStringLiteral("explicitness"), rawJson(explicitness));
    out.insert(QStringLiteral("polarity"), rawJson(polarity));
    out.insert(QStringLiteral("match_kind"), rawJson(matchKind));
    out.insert(QStringLiteral("provider_id"), QJsonValue(providerID));
    insertPresent(out, QStringLiteral("candidate_id"), candidateID);
    insertPresent(out, QStringLiteral("server_id"), serverID);
    insertPresent(out, QStringLiteral("tool_name"), toolName);
    out.insert(QStringLiteral("operation_kind"), QJsonValue(operationKind));
    insertPresent(out, QStringLiteral("asr_confidence"), asrConfidence);
    insertPresent(out, QStringLiteral("semantic_confidence"), semanticConfidence);
    out.insert(QStringLiteral("agreement"), rawJson(agreement));
    out.insert(QStringLiteral("binding_eligible"), QJsonValue(bindingEligible));
    out.insert(QStringLiteral("reason_code"), QJsonValue(reasonCode));
    return out;
}

bool VoiceWorkflowDestinationBinding::hasLockedExactRoute() const
{
    using A = VoiceWorkflowDestinationBindingAuthority;
    if (state != VoiceWorkflowDestinationBindingState::bound)
        return false;
    if (authority != A::explicitUtterance && authority != A::userSelection && authority != A::singleEligibleRoute
        && authority != A::approvedDefault)
        return false;
    return locked && !isBlank(candidateID) && !isBlank(serverID) && !isBlank(toolName)
        && !catalogFingerprint.trimmed().isEmpty() && !isBlank(bindingToken);
}

JsonResult<VoiceWorkflowDestinationBinding> VoiceWorkflowDestinationBinding::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowDestinationBinding b;
    VENKAL_JSON_TRY(state, readRequiredNonNull(object, QStringLiteral("state"), path,
                               readLossyRawValue<VoiceWorkflowDestinationBindingState>));
    VENKAL_JSON_TRY(authority, readRequiredNonNull(object, QStringLiteral("authority"), path,
                                   readLossyRawValue<VoiceWorkflowDestinationBindingAuthority>));
    VENKAL_JSON_TRY(candidateID, readOptional(object, QStringLiteral("candidate_id"), path, json::readString));
    VENKAL_JSON_TRY(providerID, readOptional(object, QStringLiteral("provider_id"), path, json::readString));
    VENKAL_JSON_TRY(serverID, readOptional(object, QStringLiteral("server_id"), path, json::readString));
    VENKAL_JSON_TRY(toolName, readOptional(object, QStringLiteral("tool_name"), path, json::readString));
    VENKAL_JSON_TRY(operationKind, readRequiredNonNull(object, QStringLiteral("operation_kind"), path, json::readString));
    VENKAL_JSON_TRY(evidenceIDs, readRequiredNonNull(object, QStringLiteral("evidence_ids"), path, json::readStringArray));
    VENKAL_JSON_TRY(fingerprint, readRequiredNonNull(object, QStringLiteral("catalog_fingerprint"), path, json::readString));
    VENKAL_JSON_TRY(planVersion, readRequiredNonNull(object, QStringLiteral("plan_version"), path, json::readInt64));
    VENKAL_JSON_TRY(requestID, readOptional(object, QStringLiteral("request_id"), path, json::readString));
    VENKAL_JSON_TRY(bindingToken, readOptional(object, QStringLiteral("binding_token"), path, json::readString));
    VENKAL_JSON_TRY(locked, readRequiredNonNull(object, QStringLiteral("locked"), path, json::readBool));
    VENKAL_JSON_TRY(reasonCode, readRequiredNonNull(object, QStringLiteral("reason_code"), path, json::readString));
    b.state = state;
    b.authority = authority;
    b.candidateID = candidateID;
    b.providerID = providerID;
    b.serverID = serverID;
    b.toolName = toolName;
    b.operationKind = operationKind;
    b.evidenceIDs = evidenceIDs;
    b.catalogFingerprint = fingerprint;
    b.planVersion = planVersion;
    b.requestID = requestID;
    b.bindingToken = bindingToken;
    b.locked = locked;
    b.reasonCode = reasonCode;
    return b;
}

OrderedJsonObject VoiceWorkflowDestinationBinding::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("state"), rawJson(state));
    out.insert(QStringLiteral("authority"), rawJson(authority));
    insertPresent(out, QStringLiteral("candidate_id"), candidateID);
    insertPresent(out, QStringLiteral("provider_id"), providerID);
    insertPresent(out, QStringLiteral("server_id"), serverID);
    insertPresent(out, QStringLiteral("tool_name"), toolName);
    out.insert(QStringLiteral("operation_kind"), QJsonValue(operationKind));
    out.insert(QStringLiteral("evidence_ids"), QJsonValue(QJsonArray::fromStringList(evidenceIDs)));
    out.insert(QStringLiteral("catalog_fingerprint"), QJsonValue(catalogFingerprint));
    out.insert(QStringLiteral("plan_version"), QJsonValue(planVersion));
    insertPresent(out, QStringLiteral("request_id"), requestID);
    insertPresent(out, QStringLiteral("binding_token"), bindingToken);
    out.insert(QStringLiteral("locked"), QJsonValue(locked));
    out.insert(QStringLiteral("reason_code"), QJsonValue(reasonCode));
    return out;
}

size_t qHash(const VoiceWorkflowDestinationEvidence& e, size_t seed)
{
    seed = qHashMulti(seed, e.id, e.source, e.explicitness, e.polarity, e.matchKind, e.providerID);
    seed = hashOptional(e.candidateID, seed);
    seed = hashOptional(e.serverID, seed);
    seed = hashOptional(e.toolName, seed);
    seed = hashOptional(e.asrConfidence, qHash(e.operationKind, seed));
    seed = hashOptional(e.semanticConfidence, seed);
    return qHashMulti(seed, e.agreement, e.bindingEligible, e.reasonCode);
}

size_t qHash(const VoiceWorkflowDestinationBinding& b, size_t seed)
{
    seed = qHashMulti(seed, b.state, b.authority);
    seed = hashOptional(b.candidateID, seed);
    seed = hashOptional(b.providerID, seed);
    seed = hashOptional(b.serverID, seed);
    seed = hashOptional(b.toolName, seed);
    seed = qHashMulti(seed, b.operationKind, b.evidenceIDs, b.catalogFingerprint, b.planVersion);
    seed = hashOptional(b.requestID, seed);
    seed = hashOptional(b.bindingToken, seed);
    return qHashMulti(seed, b.locked, b.reasonCode);
}

} // namespace venkal
