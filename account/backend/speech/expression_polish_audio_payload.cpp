#include "account/backend/speech/expression_polish_audio_payload.h"

#include "account/backend/exchange/json_field_reader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {

std::optional<ExpressionPolishAudioPayload> ExpressionPolishAudioPayload::decode(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    JsonFieldReader reader(object);
    ExpressionPolishAudioPayload p;
    p.result = reader.text(QStringLiteral("result"));
    p.transcript = reader.text(QStringLiteral("transcript"));
    p.canonicalTranscript = reader.text(QStringLiteral("canonical_transcript"));
    if (const auto transcription = reader.object(QStringLiteral("transcription"))) {
        JsonFieldReader inner(*transcription);
        p.hasTranscription = true;
        p.rawServerTranscript = inner.text(QStringLiteral("raw_server_transcript"));
        p.transcriptionCanonical = inner.text(QStringLiteral("canonical_transcript"));
        p.requiresConfirmation = inner.boolean(QStringLiteral("requires_confirmation"));
        p.reviewAlternativeTranscript = inner.text(QStringLiteral("review_alternative_transcript"));
        if (!inner.ok())
            reader.reject(QStringLiteral("transcription"));
    }
    p.cloudSTT = reader.decoded(QStringLiteral("cloud_stt"), FirebaseCloudSTTPayload::decode);
    p.targetLanguage = reader.text(QStringLiteral("target_language"));
    p.error = reader.text(QStringLiteral("error"));
    p.message = reader.text(QStringLiteral("message"));
    if (!reader.ok())
        return std::nullopt;
    return p;
}

} // namespace venkal
