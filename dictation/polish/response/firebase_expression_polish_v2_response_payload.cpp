#include "dictation/polish/response/firebase_expression_polish_v2_response_payload.h"

#include "account/backend/exchange/json_field_reader.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace venkal {
namespace {

using Payload = FirebaseExpressionPolishV2ResponsePayload;

std::optional<Payload::Timing> decodePolishPayloadTiming(const QJsonObject& object)
{
    JsonFieldReader reader(object);
    Payload::Timing t;
    t.stt = reader.integer(QStringLiteral("stt"));
    t.l1 = reader.integer(QStringLiteral("l1"));
    t.rewrite = reader.integer(QStringLiteral("rewrite"));
    t.total = reader.integer(QStringLiteral("total"));
    t.requestParse = reader.integer(QStringLiteral("request_parse"));
    t.versionGate = reader.integer(QStringLiteral("version_gate"));
    t.authGate = reader.integer(QStringLiteral("auth_gate"));
    t.auth = reader.integer(QStringLiteral("auth"));
    t.serverTotal = reader.integer(QStringLiteral("server_total"));
    t.providerAttemptCount = reader.integer(QStringLiteral("provider_attempt_count"));
    return reader.ok() ? std::optional(t) : std::nullopt;
}

std::optional<Payload::LanguageContract> decodePolishPayloadContract(const QJsonObject& object)
{
    JsonFieldReader reader(object);
    Payload::LanguageContract c;
    c.policy = reader.text(QStringLiteral("policy"));
    c.status = reader.text(QStringLiteral("status"));
    c.retryUsed = reader.boolean(QStringLiteral("retry_used"));
    c.deliveryEligible = reader.boolean(QStringLiteral("delivery_eligible"));
    c.effectiveSourceLanguage = reader.text(QStringLiteral("effective_source_language"));
    c.effectiveOutputLanguage = reader.text(QStringLiteral("effective_output_language"));
    return reader.ok() ? std::optional(c) : std::nullopt;
}

std::optional<Payload::FastLayout> decodePolishPayloadFastLayout(const QJsonObject& object)
{
    JsonFieldReader reader(object);
    Payload::FastLayout f;
    f.capability = reader.text(QStringLiteral("capability"));
    f.outcome = reader.text(QStringLiteral("outcome"));
    return reader.ok() ? std::optional(f) : std::nullopt;
}

template <class Tier, class Parse> std::optional<Tier> polishPayloadTier(JsonFieldReader& reader, const QString& key, Parse parse)
{
    const auto text = reader.text(key);
    if (!text)
        return std::nullopt;
    const std::optional<Tier> tier = parse(*text);
    if (!tier)
        reader.reject(key);
    return tier;
}

} // namespace

std::optional<Payload> Payload::decode(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    JsonFieldReader reader(object);
    Payload p;
    p.requestID = reader.text(QStringLiteral("request_id"));
    p.transcript = reader.text(QStringLiteral("transcript"));
    p.canonicalTranscript = reader.text(QStringLiteral("canonical_transcript"));
    p.result = reader.text(QStringLiteral("result"));
    p.promptVersion = reader.text(QStringLiteral("prompt_version"));
    p.l1Model = reader.text(QStringLiteral("l1_model"));
    p.l1Outcome = reader.text(QStringLiteral("l1_outcome"));
    p.detectedLanguage = reader.text(QStringLiteral("detected_language"));
    p.polishPath = reader.text(QStringLiteral("polish_path"));
    p.fastPathUsed = reader.boolean(QStringLiteral("fast_path_used"));
    p.fastPathReason = reader.text(QStringLiteral("fast_path_reason"));
    p.timingMS = reader.decoded(QStringLiteral("timing_ms"), decodePolishPayloadTiming);
    p.cloudSTT = reader.decoded(QStringLiteral("cloud_stt"), FirebaseCloudSTTPayload::decode);
    p.fallbackUsed = reader.boolean(QStringLiteral("fallback_used"));
    p.fallbackReason = reader.text(QStringLiteral("fallback_reason"));
    p.rewriteFallbackUsed = reader.boolean(QStringLiteral("rewrite_fallback_used"));
    p.rewriteFallbackErrorType = reader.text(QStringLiteral("rewrite_fallback_error_type"));
    p.languageContract = reader.decoded(QStringLiteral("language_contract"), decodePolishPayloadContract);
    p.processingTier = polishPayloadTier<FirebaseExpressionPolishProcessingTier>(
        reader, QStringLiteral("processing_tier"), &FirebaseExpressionPolishTiers::processingTier);
    p.deliveredTier = polishPayloadTier<FirebaseExpressionPolishDeliveredTier>(
        reader, QStringLiteral("delivered_tier"), &FirebaseExpressionPolishTiers::deliveredTier);
    p.sourceLanguageBucket = reader.text(QStringLiteral("source_language_bucket"));
    p.lengthBucket = reader.text(QStringLiteral("length_bucket"));
    p.appCategory = reader.text(QStringLiteral("app_category"));
    p.mixedLanguageInput = reader.boolean(QStringLiteral("mixed_language_input"));
    p.functionRevision = reader.text(QStringLiteral("function_revision"));
    p.runtimeAdmission = reader.decoded(QStringLiteral("runtime_admission"), RuntimeAdmissionDiagnostics::fromJson);
    p.dictationMode = reader.text(QStringLiteral("dictation_mode"));
    p.fastLayout = reader.decoded(QStringLiteral("fast_layout"), decodePolishPayloadFastLayout);
    p.errorCode = reader.text(QStringLiteral("error_code"));
    p.error = reader.text(QStringLiteral("error"));
    p.message = reader.text(QStringLiteral("message"));
    if (!reader.ok())
        return std::nullopt;
    return p;
}

} // namespace venkal
