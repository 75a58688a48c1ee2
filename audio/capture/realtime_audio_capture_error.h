#pragma once

namespace venkal {

// Why the real-time capture could not take or convert the microphone's samples.
enum class RealtimeAudioCaptureError {
    invalidFormat,
    conversionFailed,
    finished,
};

}  // namespace venkal
