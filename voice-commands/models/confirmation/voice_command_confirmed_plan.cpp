#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include "voice-commands/models/preview/voice_command_field_value.h"
#include "voice-commands/models/voice_command_coding.h"

#include <QCryptographicHash>

#include <cmath>

namespace venkal {

using namespace voice_command_coding;

namespace {

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool bindingMatches(const VoiceCommandConfirmationBinding& binding, const VoiceCommandConfirmedOutcome& outcome)
{
    if (binding.outcomeID != outcome.outcomeID || binding.profileID != outcome.profileID
        || binding.connectorID != outcome.connectorID || binding.connectorInstanceID != outcome.connectorInstanceID
        || binding.toolName != outcome.toolName || binding.schemaFingerprint != outcome.schemaFingerprint
        || binding.destinationRevision != outcome.destinationRevision || binding.targetToken != outcome.targetToken
        || binding.capabilityRevision != outcome.capabilityRevision || binding.effectKey != outcome.effectKey)
        return false;
    const auto digest = VoiceCommandConfirmationReceipt::projectionDigest(outcome.projectedFields);
    return digest && *digest == binding.projectionDigest;
}

} // namespace

std::optional<std::pair<double, double>> VoiceCommandServerTimeAnchor::bounds(VoiceCommandContinuousInstant at) const
{
    if (!std::isfinite(serverTime) || serverTime < 0)
        return std::nullopt;
    const double elapsed = continuousSecondsBetween(receivedAt, at);
    const double roundTrip = continuousSecondsBetween(requestStartedAt, receivedAt);
    if (elapsed < 0 || roundTrip < 0)
        return std::nullopt;
    const double low = serverTime + elapsed;
    if (!std::isfinite(low))
        return std::nullopt;
    const double high = low + roundTrip;
    if (!std::isfinite(high))
        return std::nullopt;
    return std::pair { low, high };
}

JsonResult<VoiceCommandConfirmedOutcome> VoiceCommandConfirmedOutcome::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandConfirmedOutcome outcome;
    if (auto error = readIdentities(object, path, { { "outcome_id", &outcome.outcomeID } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("kind"), path, json::readRawValue<VoiceCommandOutcomeKind>));
    outcome.kind = kind;
    if (auto error = readIdentities(object, path, { { "profile_id", &outcome.profileID }, { "connector_id", &outcome.connectorID } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(connectorKind, json::readRequired(object, QStringLiteral("connector_kind"), path, decodeVoiceWorkflowConnectorKind));
    outcome.connectorKind = connectorKind;
    if (auto error = readOptionalIdentity(object, path, "connector_instance_id", outcome.connectorInstanceID))
        return Unexpected { *error };
    if (auto error = readIdentities(object, path, { { "tool_name", &outcome.toolName }, { "schema_fingerprint", &outcome.schemaFingerprint },
                                                 { "destination_revision", &outcome.destinationRevision } }))
        return Unexpected { *error };
    if (auto error = readOptionalIdentity(object, path, "target_token", outcome.targetToken))
        return Unexpected { *error };
    if (auto error = readOptionalIdentity(object, path, "target_provider_argument", outcome.targetProviderArgument))
        return Unexpected { *error };
    if (auto error = readIdentities(object, path, { { "capability_revision", &outcome.capabilityRevision },
                                                 { "execution_location", &outcome.executionLocation },
                                                 { "read_tool_name", &outcome.readToolName }, { "object_id_path", &outcome.objectIDPath },
                                                 { "read_object_id_argument", &outcome.readObjectIDArgument } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(verified, requiredStringArray(object, QStringLiteral("verified_fields"), path));
    outcome.verifiedFields = verified;
    if (auto error = readIdentities(object, path, { { "success_evidence", &outcome.successEvidence } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(projected, json::readRequired(object, QStringLiteral("projected_fields"), path, decodeVoiceCommandFieldValueMap));
    outcome.projectedFields = projected;
    if (auto error = readIdentities(object, path, { { "effect_key", &outcome.effectKey } }))
        return Unexpected { *error };
    return outcome;
}

OrderedJsonObject VoiceCommandConfirmedOutcome::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("outcome_id"), outcomeID);
    object.insert(QStringLiteral("kind"), rawValue(kind));
    object.insert(QStringLiteral("profile_id"), profileID);
    object.insert(QStringLiteral("connector_id"), connectorID);
    object.insert(QStringLiteral("connector_kind"), rawValue(connectorKind));
    insertIfPresent(object, QStringLiteral("connector_instance_id"), connectorInstanceID);
    object.insert(QStringLiteral("tool_name"), toolName);
    object.insert(QStringLiteral("schema_fingerprint"), schemaFingerprint);
    object.insert(QStringLiteral("destination_revision"), destinationRevision);
    insertIfPresent(object, QStringLiteral("target_token"), targetToken);
    insertIfPresent(object, QStringLiteral("target_provider_argument"), targetProviderArgument);
    object.insert(QStringLiteral("capability_revision"), capabilityRevision);
    object.insert(QStringLiteral("execution_location"), executionLocation);
    object.insert(QStringLiteral("read_tool_name"), readToolName);
    object.insert(QStringLiteral("object_id_path"), objectIDPath);
    object.insert(QStringLiteral("read_object_id_argument"), readObjectIDArgument);
    object.insert(QStringLiteral("verified_fields"), stringArray(verifiedFields));
    object.insert(QStringLiteral("success_evidence"), successEvidence);
    object.insert(QStringLiteral("projected_fields"), encodeVoiceCommandFieldValueMap(projectedFields));
    object.insert(QStringLiteral("effect_key"), effectKey);
    return object;
}

JsonResult<VoiceCommandConfirmationBinding> VoiceCommandConfirmationBinding::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandConfirmationBinding binding;
    if (auto error = readIdentities(object, path, { { "outcome_id", &binding.outcomeID }, { "profile_id", &binding.profileID },
                                                 { "connector_id", &binding.connectorID } }))
        return Unexpected { *error };
    if (auto error = readOptionalIdentity(object, path, "connector_instance_id", binding.connectorInstanceID))
        return Unexpected { *error };
    if (auto error = readIdentities(object, path, { { "tool_name", &binding.toolName }, { "schema_fingerprint", &binding.schemaFingerprint },
                                                 { "destination_revision", &binding.destinationRevision } }))
        return Unexpected { *error };
    if (auto error = readOptionalIdentity(object, path, "target_token", binding.targetToken))
        return Unexpected { *error };
    if (auto error = readIdentities(object, path, { { "capability_revision", &binding.capabilityRevision },
                                                 { "projection_digest", &binding.projectionDigest }, { "effect_key", &binding.effectKey } }))
        return Unexpected { *error };
    return binding;
}

OrderedJsonObject VoiceCommandConfirmationBinding::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("outcome_id"), outcomeID);
    object.insert(QStringLiteral("profile_id"), profileID);
    object.insert(QStringLiteral("connector_id"), connectorID);
    insertIfPresent(object, QStringLiteral("connector_instance_id"), connectorInstanceID);
    object.insert(QStringLiteral("tool_name"), toolName);
    object.insert(QStringLiteral("schema_fingerprint"), schemaFingerprint);
    object.insert(QStringLiteral("destination_revision"), destinationRevision);
    insertIfPresent(object, QStringLiteral("target_token"), targetToken);
    object.insert(QStringLiteral("capability_revision"), capabilityRevision);
    object.insert(QStringLiteral("projection_digest"), projectionDigest);
    object.insert(QStringLiteral("effect_key"), effectKey);
    return object;
}

QString VoiceCommandConfirmationReceipt::accountScopeDigestOf(const QString& accountScope)
{
    return sha256Hex(accountScope.toUtf8());
}

bool VoiceCommandConfirmationReceipt::isHexDigest(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

std::optional<QString> VoiceCommandConfirmationReceipt::projectionDigest(const QMap<QString, VoiceCommandFieldValue>& projectedFields)
{
    return sha256Hex(encodeVoiceCommandFieldValueMap(projectedFields).toJson(JsonWriteMode::canonical));
}

std::optional<VoiceCommandReceiptBindingFailure> VoiceCommandConfirmationReceipt::bindingFailure(const VoiceCommandConfirmedPlan& plan,
    const QString& accountScope, const QString& environmentName, std::optional<double> now, VoiceCommandContinuousInstant at) const
{
    const QString scopeDigest = accountScopeDigestOf(accountScope);
    if (policyScope) {
        if (plan.policyScope != policyScope || *policyScope != QLatin1String(castPolicyScope) || version != QLatin1String(castVersion))
            return BindingFailure::metadata;
    } else if (plan.policyScope || version != QLatin1String(commandVersion)) {
        return BindingFailure::metadata;
    }
    if (algorithm != QLatin1String("HMAC-SHA256") || keyID.isEmpty())
        return BindingFailure::metadata;
    if (accountScopeDigest != scopeDigest)
        return BindingFailure::accountMismatch;
    if (environment != environmentName)
        return BindingFailure::environmentMismatch;
    if (planID != plan.planID || previewVersion != plan.previewVersion || planDigest != plan.planDigest || !isHexDigest(planDigest))
        return BindingFailure::planMismatch;
    if (orderedOutcomeIDs.size() != plan.outcomes.size() || bindings.size() != plan.outcomes.size())
        return BindingFailure::outcomeMismatch;
    for (qsizetype index = 0; index < plan.outcomes.size(); ++index) {
        if (orderedOutcomeIDs.at(index) != plan.outcomes.at(index).outcomeID)
            return BindingFailure::outcomeMismatch;
    }
    std::pair<double, double> range;
    if (now) {
        range = { *now, *now };
    } else {
        if (!plan.serverTimeAnchor)
            return BindingFailure::missingServerTime;
        const auto bounds = plan.serverTimeAnchor->bounds(at);
        if (!bounds)
            return BindingFailure::missingServerTime;
        range = *bounds;
    }
    if (range.first < double(issuedAt))
        return BindingFailure::notYetValid;
    if (range.second > double(expiresAt))
        return BindingFailure::expired;
    qint64 lifetime = 0;
    if (__builtin_sub_overflow(expiresAt, issuedAt, &lifetime) || lifetime != 1800)
        return BindingFailure::invalidLifetime;
    if (!isHexDigest(signature))
        return BindingFailure::signatureShape;
    for (qsizetype index = 0; index < plan.outcomes.size(); ++index) {
        if (!bindingMatches(bindings.at(index), plan.outcomes.at(index)))
            return BindingFailure::outcomeBinding;
    }
    return std::nullopt;
}

JsonResult<VoiceCommandConfirmationReceipt> VoiceCommandConfirmationReceipt::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandConfirmationReceipt receipt;
    if (auto error = readIdentities(object, path, { { "version", &receipt.version }, { "algorithm", &receipt.algorithm },
                                                 { "key_id", &receipt.keyID }, { "account_scope_digest", &receipt.accountScopeDigest },
                                                 { "environment", &receipt.environment }, { "plan_id", &receipt.planID } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(previewVersion, requiredInt64(object, QStringLiteral("preview_version"), path));
    receipt.previewVersion = previewVersion;
    if (auto error = readIdentities(object, path, { { "plan_digest", &receipt.planDigest } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(ordered, requiredStringArray(object, QStringLiteral("ordered_outcome_ids"), path));
    if (ordered.size() > maximumPlanOutcomes)
        return Unexpected { json::dataCorrupted(json::joinPath(path, QStringLiteral("ordered_outcome_ids")),
            QStringLiteral("More than %1 entries.").arg(maximumPlanOutcomes)) };
    receipt.orderedOutcomeIDs = ordered;
    VENKAL_JSON_TRY(bindings, json::readRequired(object, QStringLiteral("bindings"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeBoundedList<VoiceCommandConfirmationBinding>(list, listPath, maximumPlanOutcomes, VoiceCommandConfirmationBinding::decode);
    }));
    receipt.bindings = bindings;
    VENKAL_JSON_TRY(issued, requiredInt64(object, QStringLiteral("issued_at"), path));
    receipt.issuedAt = issued;
    VENKAL_JSON_TRY(expires, requiredInt64(object, QStringLiteral("expires_at"), path));
    receipt.expiresAt = expires;
    if (auto error = readIdentities(object, path, { { "signature", &receipt.signature } }))
        return Unexpected { *error };
    if (auto error = readOptionalIdentity(object, path, "policy_scope", receipt.policyScope))
        return Unexpected { *error };
    return receipt;
}

OrderedJsonObject VoiceCommandConfirmationReceipt::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("algorithm"), algorithm);
    object.insert(QStringLiteral("key_id"), keyID);
    object.insert(QStringLiteral("account_scope_digest"), accountScopeDigest);
    object.insert(QStringLiteral("environment"), environment);
    object.insert(QStringLiteral("plan_id"), planID);
    object.insert(QStringLiteral("preview_version"), previewVersion);
    object.insert(QStringLiteral("plan_digest"), planDigest);
    object.insert(QStringLiteral("ordered_outcome_ids"), stringArray(orderedOutcomeIDs));
    object.insert(QStringLiteral("bindings"), encodeList(bindings, [](const auto& binding) { return binding.encode(); }));
    object.insert(QStringLiteral("issued_at"), issuedAt);
    object.insert(QStringLiteral("expires_at"), expiresAt);
    object.insert(QStringLiteral("signature"), signature);
    insertIfPresent(object, QStringLiteral("policy_scope"), policyScope);
    return object;
}

bool VoiceCommandConfirmedPlan::operator==(const VoiceCommandConfirmedPlan& other) const
{
    return contract == other.contract && runID == other.runID && planID == other.planID && previewVersion == other.previewVersion
        && planDigest == other.planDigest && confirmedAt == other.confirmedAt && outcomes == other.outcomes
        && confirmationReceipt == other.confirmationReceipt && policyScope == other.policyScope;
}

JsonResult<VoiceCommandConfirmedPlan> VoiceCommandConfirmedPlan::decode(const QByteArray& document)
{
    return decodeDocument(document, [](const QJsonValue& value, const QString& path) { return decode(value, path); });
}

JsonResult<VoiceCommandConfirmedPlan> VoiceCommandConfirmedPlan::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandConfirmedPlan plan;
    if (auto error = readIdentities(object, path, { { "contract", &plan.contract }, { "run_id", &plan.runID }, { "plan_id", &plan.planID } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(previewVersion, requiredInt64(object, QStringLiteral("preview_version"), path));
    plan.previewVersion = previewVersion;
    if (auto error = readIdentities(object, path, { { "plan_digest", &plan.planDigest }, { "confirmed_at", &plan.confirmedAt } }))
        return Unexpected { *error };
    VENKAL_JSON_TRY(outcomes, json::readRequired(object, QStringLiteral("outcomes"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeBoundedList<VoiceCommandConfirmedOutcome>(list, listPath, maximumPlanOutcomes, VoiceCommandConfirmedOutcome::decode);
    }));
    plan.outcomes = outcomes;
    VENKAL_JSON_TRY(receipt, json::readOptional(object, QStringLiteral("confirmation_receipt"), path, VoiceCommandConfirmationReceipt::decode));
    plan.confirmationReceipt = receipt;
    if (auto error = readOptionalIdentity(object, path, "policy_scope", plan.policyScope))
        return Unexpected { *error };
    return plan;
}

OrderedJsonObject VoiceCommandConfirmedPlan::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("contract"), contract);
    object.insert(QStringLiteral("run_id"), runID);
    object.insert(QStringLiteral("plan_id"), planID);
    object.insert(QStringLiteral("preview_version"), previewVersion);
    object.insert(QStringLiteral("plan_digest"), planDigest);
    object.insert(QStringLiteral("confirmed_at"), confirmedAt);
    object.insert(QStringLiteral("outcomes"), encodeList(outcomes, [](const auto& outcome) { return outcome.encode(); }));
    if (confirmationReceipt)
        object.insert(QStringLiteral("confirmation_receipt"), confirmationReceipt->encode());
    insertIfPresent(object, QStringLiteral("policy_scope"), policyScope);
    return object;
}

JsonResult<VoiceCommandConfirmationValidationResponse> VoiceCommandConfirmationValidationResponse::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(valid, requiredBool(object, QStringLiteral("valid"), path));
    return VoiceCommandConfirmationValidationResponse { valid, std::nullopt };
}

JsonResult<VoiceCommandConfirmationStatusResponse> VoiceCommandConfirmationStatusResponse::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(accepted, requiredBool(object, QStringLiteral("accepted"), path));
    return VoiceCommandConfirmationStatusResponse { accepted };
}

} // namespace venkal
