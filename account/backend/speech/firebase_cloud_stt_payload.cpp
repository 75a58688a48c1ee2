#include "account/backend/speech/firebase_cloud_stt_payload.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/json_field_reader.h"

namespace venkal {
namespace {

// Both readings visit the same keys in the same order; only the per-value rule differs.
template <class Text, class Boolean, class Integer>
FirebaseCloudSTTPayload read(Text text, Boolean boolean, Integer integer)
{
    FirebaseCloudSTTPayload p;
    p.provider = text(QStringLiteral("provider"));
    p.model = text(QStringLiteral("model"));
    p.primaryProvider = text(QStringLiteral("primary_provider"));
    p.fallbackProvider = text(QStringLiteral("fallback_provider"));
    p.fallbackUsed = boolean(QStringLiteral("fallback_used"));
    p.fallbackReason = text(QStringLiteral("fallback_reason"));
    p.primaryErrorClass = text(QStringLiteral("primary_error_class"));
    p.statusCode = integer(QStringLiteral("status_code"));
    p.latencyMS = integer(QStringLiteral("latency_ms"));
    p.audioDurationMS = integer(QStringLiteral("audio_duration_ms"));
    p.circuitOpen = boolean(QStringLiteral("circuit_open"));
    p.qualityConflict = boolean(QStringLiteral("quality_conflict"));
    p.needsConfirmation = boolean(QStringLiteral("needs_confirmation"));
    p.qualityReviewAttempted = boolean(QStringLiteral("quality_review_attempted"));
    p.qualityReviewOutcome = text(QStringLiteral("quality_review_outcome"));
    p.qualityReviewSuppressionReason = text(QStringLiteral("quality_review_suppression_reason"));
    p.qualityReviewTier = text(QStringLiteral("quality_review_tier"));
    p.selectionReason = text(QStringLiteral("selection_reason"));
    return p;
}

} // namespace

Result<FirebaseCloudSTTPayload, BackendFieldDecodingError> FirebaseCloudSTTPayload::decode(const QJsonObject& object)
{
    JsonFieldReader reader(object);
    FirebaseCloudSTTPayload payload = read([&](const QString& k) { return reader.text(k); },
        [&](const QString& k) { return reader.boolean(k); }, [&](const QString& k) { return reader.integer(k); });
    if (!reader.ok())
        return Unexpected { BackendFieldDecodingError { reader.failedKey() } };
    return payload;
}

FirebaseCloudSTTPayload FirebaseCloudSTTPayload::parseLenient(const QJsonObject& object)
{
    return read(
        [&](const QString& k) -> std::optional<QString> {
            const QJsonValue value = object.value(k);
            return value.isString() ? firebaseTrimmedNonEmpty(value.toString()) : std::nullopt;
        },
        [&](const QString& k) -> std::optional<bool> {
            const QJsonValue value = object.value(k);
            return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
        },
        [&](const QString& k) { return JsonFieldReader::wholeNumber(object.value(k)); });
}

} // namespace venkal
