#pragma once

#include "audio/analysis/audio_processing_duration.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

enum class AudioBoundaryTrimOutcome {
    trimmed,
    unchangedSourcePreserved,
    unchangedNoConfidentSpeech,
    unchangedInsufficientTrim,
    failed,
};

QString rawValue(AudioBoundaryTrimOutcome outcome);

// A recording prepared for upload: upload `processedFilePath`, record the durations, and
// call cleanup() when done with it, whether or not the result owns a file of its own.
struct AudioBoundaryTrimResult {
    QString sourceFilePath;
    QString processedFilePath;
    AudioBoundaryTrimOutcome outcome = AudioBoundaryTrimOutcome::failed;
    std::optional<int64_t> originalDurationMilliseconds;
    std::optional<int64_t> processedDurationMilliseconds;
    int64_t leadingTrimMilliseconds = 0;
    int64_t trailingTrimMilliseconds = 0;
    bool ownsProcessedFile = false;

    bool operator==(const AudioBoundaryTrimResult&) const = default;

    std::optional<AudioProcessingDuration> audioProcessingDuration() const;
    // Deletes the processed file when the result owns it; never the source.
    void cleanup() const;
};

}  // namespace venkal
