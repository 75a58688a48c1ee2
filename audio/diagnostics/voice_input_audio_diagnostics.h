#pragma once

#include "audio/devices/audio_input_device_info.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

// What a finished recording file holds: size, duration, format and how loud it is, with a
// flat text form for logs and error records. Reading never fails: unknown values stay none.
struct VoiceInputAudioDiagnostics {
    QString fileExtension;
    std::optional<std::int64_t> fileSizeBytes;
    std::optional<std::int64_t> durationMs;
    std::optional<int> sampleRateHz;
    std::optional<int> channelCount;
    std::optional<double> normalizedPeak;
    std::optional<double> normalizedRMS;
    std::optional<double> nonZeroSampleRatio;
    std::optional<QString> defaultInputDeviceName;
    std::optional<int> defaultInputDeviceSampleRateHz;

    bool operator==(const VoiceInputAudioDiagnostics&) const = default;

    static VoiceInputAudioDiagnostics capture(const QString& filePath,
        const std::optional<AudioInputDeviceInfo>& recordedInputDevice);

    QMap<QString, QString> asContext() const;
    bool hasNoSignal() const;
    bool isLikelySilent() const;
    bool isLikelyLowQuality() const;
};

}  // namespace venkal
