#pragma once

#include <QtGlobal>

namespace venkal {

// Local usage counts of voice input in one input mode.
struct VoiceUsageBucket {
    qint64 successfulSessions = 0;
    qint64 totalRecognizedCharacters = 0;
    double totalRecordingSeconds = 0.0;

    // One successful session; a recording length not above 0 adds nothing.
    void recordSession(qint64 recognizedCharacters, double recordingSeconds)
    {
        successfulSessions += 1;
        totalRecognizedCharacters += recognizedCharacters;
        totalRecordingSeconds += recordingSeconds > 0 ? recordingSeconds : 0.0;
    }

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
