#pragma once

#include <QString>

namespace venkal {

struct AudioProcessingDuration;
enum class InterfaceLanguage;

// The history list's audio metric of one dictation: the recorded length, "→", the trimmed
// length, with one decimal and a point in every language ("Audio 12.4→9.8s").
struct HistoryAudioDurationFormatter {
    HistoryAudioDurationFormatter() = delete;

    static QString label(const AudioProcessingDuration& duration, InterfaceLanguage language);
    // One decimal, point separator, no grouping; at or below zero (and NaN) gives "0.0".
    static QString seconds(double value);
};

} // namespace venkal
