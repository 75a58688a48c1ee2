#include "voice-commands/models/confirmation/voice_command_request_correction.h"

#include "voice-commands/models/voice_command_coding.h"

namespace venkal {

using namespace voice_command_coding;

namespace {

JsonResult<VoiceCommandPreviewPlan> decodePlan(const QJsonValue& value, const QString& path)
{
    return VoiceCommandPreviewPlan::decode(value, path);
}

} // namespace

JsonResult<VoiceCommandRequestCorrectionReceipt> VoiceCommandRequestCorrectionReceipt::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(key, requiredString(object, QStringLiteral("key_id"), path));
    VENKAL_JSON_TRY(base, requiredString(object, QStringLiteral("base_digest"), path));
    VENKAL_JSON_TRY(candidate, requiredString(object, QStringLiteral("candidate_digest"), path));
    VENKAL_JSON_TRY(client, requiredString(object, QStringLiteral("client_mutation_id"), path));
    VENKAL_JSON_TRY(account, requiredString(object, QStringLiteral("account_scope_digest"), path));
    VENKAL_JSON_TRY(environment, requiredString(object, QStringLiteral("environment"), path));
    VENKAL_JSON_TRY(issued, requiredInt64(object, QStringLiteral("issued_at"), path));
    VENKAL_JSON_TRY(expires, requiredInt64(object, QStringLiteral("expires_at"), path));
    VENKAL_JSON_TRY(signature, requiredString(object, QStringLiteral("signature"), path));
    return VoiceCommandRequestCorrectionReceipt { key, base, candidate, client, account, environment, issued, expires, signature };
}

OrderedJsonObject VoiceCommandRequestCorrectionReceipt::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("key_id"), keyID);
    object.insert(QStringLiteral("base_digest"), baseDigest);
    object.insert(QStringLiteral("candidate_digest"), candidateDigest);
    object.insert(QStringLiteral("client_mutation_id"), clientMutationID);
    object.insert(QStringLiteral("account_scope_digest"), accountScopeDigest);
    object.insert(QStringLiteral("environment"), environment);
    object.insert(QStringLiteral("issued_at"), issuedAt);
    object.insert(QStringLiteral("expires_at"), expiresAt);
    object.insert(QStringLiteral("signature"), signature);
    return object;
}

JsonResult<VoiceCommandPreparedRequestCorrection> VoiceCommandPreparedRequestCorrection::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(candidate, json::readRequired(object, QStringLiteral("candidate"), path, decodePlan));
    VENKAL_JSON_TRY(receipt, json::readRequired(object, QStringLiteral("receipt"), path,
                                 [](const QJsonValue& receiptValue, const QString& receiptPath) {
                                     return VoiceCommandRequestCorrectionReceipt::decode(receiptValue, receiptPath);
                                 }));
    return VoiceCommandPreparedRequestCorrection { candidate, receipt };
}

OrderedJsonObject VoiceCommandPreparedRequestCorrection::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("candidate"), candidate.encode());
    object.insert(QStringLiteral("receipt"), receipt.encode());
    return object;
}

JsonResult<VoiceCommandPendingRequestCorrection> VoiceCommandPendingRequestCorrection::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(base, json::readRequired(object, QStringLiteral("basePlan"), path, decodePlan));
    VENKAL_JSON_TRY(prepared, json::readRequired(object, QStringLiteral("prepared"), path,
                                  [](const QJsonValue& preparedValue, const QString& preparedPath) {
                                      return VoiceCommandPreparedRequestCorrection::decode(preparedValue, preparedPath);
                                  }));
    VENKAL_JSON_TRY(retained, json::readRequired(object, QStringLiteral("retainedMutations"), path, decodeVoiceCommandPreviewMutations));
    return VoiceCommandPendingRequestCorrection { base, prepared, retained };
}

OrderedJsonObject VoiceCommandPendingRequestCorrection::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("basePlan"), basePlan.encode());
    object.insert(QStringLiteral("prepared"), prepared.encode());
    object.insert(QStringLiteral("retainedMutations"), encodeVoiceCommandPreviewMutations(retainedMutations));
    return object;
}

} // namespace venkal
