#pragma once

#include <QtGlobal>

namespace venkal {

// Local usage counts of voice input in one input mode.
struct VoiceUsageBucket {
    qint64 successfulSessions = 0;
    qint64 totalRecognizedCharacters = 0;
    double totalRecordingSeconds = 0.0;

    bool operator==(const VoiceUsageBucket&) const = default;
};

// Local usage counts of voice input, by input mode.
struct VoiceUsageStats {
    VoiceUsageBucket ai;
    VoiceUsageBucket local;

    static VoiceUsageStats empty() { return {}; }

    bool operator==(const VoiceUsageStats&) const = default;
};

} // namespace venkal
