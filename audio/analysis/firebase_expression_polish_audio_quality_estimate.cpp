#include "audio/analysis/firebase_expression_polish_audio_quality_estimate.h"

namespace venkal {

QJsonObject FirebaseExpressionPolishAudioQualityEstimate::toJson() const
{
    QJsonObject object {{QStringLiteral("level"), level}};
    const auto put = [&object](const char* key, const auto& value) {
        if (value)
            object.insert(QLatin1String(key), QJsonValue(*value));
    };
    put("snr_db", snrDB);
    put("noise_floor_dbfs", noiseFloorDBFS);
    put("speech_ratio", speechRatio);
    put("clipping_ratio", clippingRatio);
    put("average_speech_dbfs", averageSpeechDBFS);
    if (durationMilliseconds)
        object.insert(QStringLiteral("duration_ms"), static_cast<qint64>(*durationMilliseconds));
    if (sampledDurationMilliseconds)
        object.insert(QStringLiteral("sampled_duration_ms"), static_cast<qint64>(*sampledDurationMilliseconds));
    put("audio_is_likely_silent", isLikelySilent);
    return object;
}

}  // namespace venkal
