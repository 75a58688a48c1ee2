#include "audio/analysis/audio_processing_duration.h"

#include <QHashFunctions>

namespace venkal {

namespace {

const QString kOriginalKey = QStringLiteral("originalSeconds");
const QString kProcessedKey = QStringLiteral("processedSeconds");

}  // namespace

QJsonObject AudioProcessingDuration::toJson() const
{
    return QJsonObject {{kOriginalKey, originalSeconds}, {kProcessedKey, processedSeconds}};
}

std::optional<AudioProcessingDuration> AudioProcessingDuration::fromJson(const QJsonObject& object)
{
    const QJsonValue original = object.value(kOriginalKey);
    const QJsonValue processed = object.value(kProcessedKey);
    if (!original.isDouble() || !processed.isDouble())
        return std::nullopt;
    return AudioProcessingDuration {original.toDouble(), processed.toDouble()};
}

size_t qHash(const AudioProcessingDuration& duration, size_t seed) noexcept
{
    return qHashMulti(seed, duration.originalSeconds, duration.processedSeconds);
}

}  // namespace venkal
