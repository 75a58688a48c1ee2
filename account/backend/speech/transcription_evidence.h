#pragma once

#include "account/backend/upload/multipart_upload_writer.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

// What the dictation flow measured about a recording, sent with its audio upload. The
// estimate type and its JSON encoder belong to the dictation feature; this side only knows
// that the estimate turns into the "audio_quality_metadata" form field.
template <class AudioQualityEstimate> struct TranscriptionEvidence {
    std::optional<AudioQualityEstimate> audioQualityEstimate;
};

// The form fields of the evidence: empty without an estimate, else "audio_quality_metadata"
// with the estimate encoded by `encode` (an estimate -> Result<QByteArray, E>), read as UTF-8
// with invalid sequences replaced. An encoder failure is passed on and nothing is sent.
template <class AudioQualityEstimate, class Encoder>
auto transcriptionEvidenceFields(const std::optional<TranscriptionEvidence<AudioQualityEstimate>>& evidence,
    Encoder&& encode) -> Result<QMap<QString, QString>,
    std::decay_t<decltype(encode(std::declval<const AudioQualityEstimate&>()).error())>>
{
    QMap<QString, QString> fields;
    if (!evidence || !evidence->audioQualityEstimate)
        return fields;
    auto encoded = encode(*evidence->audioQualityEstimate);
    if (!encoded)
        return Unexpected { encoded.error() };
    fields.insert(QStringLiteral("audio_quality_metadata"), QString::fromUtf8(*encoded));
    return fields;
}

// Appends each field as one text part; the first failing write ends it.
inline Result<Done, MultipartUploadError> appendFormFields(
    MultipartUploadWriter& writer, const QMap<QString, QString>& fields)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (auto written = writer.appendFormField(it.key(), it.value()); !written)
            return written;
    }
    return Done {};
}

} // namespace venkal
