#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

// What the AI dictation request tells the backend about the audio it sends.
struct FirebaseExpressionPolishAudioQualityEstimate {
    QString level;
    std::optional<double> snrDB;
    std::optional<double> noiseFloorDBFS;
    std::optional<double> speechRatio;
    std::optional<double> clippingRatio;
    std::optional<double> averageSpeechDBFS;
    std::optional<int64_t> durationMilliseconds;
    std::optional<int64_t> sampledDurationMilliseconds;
    std::optional<bool> isLikelySilent;

    bool operator==(const FirebaseExpressionPolishAudioQualityEstimate&) const = default;

    // Absent values are left out of the object.
    QJsonObject toJson() const;
};

}  // namespace venkal
