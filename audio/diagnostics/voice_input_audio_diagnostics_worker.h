#pragma once

#include "audio/diagnostics/voice_input_audio_diagnostics.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace venkal {

// Measures a recording off the GUI thread: reading a long file must not stall the interface.
struct VoiceInputAudioDiagnosticsWorker {
    using Capture = std::function<VoiceInputAudioDiagnostics(const QString&, const std::optional<AudioInputDeviceInfo>&)>;

    Capture captureSynchronously;

    static VoiceInputAudioDiagnosticsWorker live();

    // Runs the measurement on the thread pool; it is not cancelled with the caller.
    QCoro::Task<VoiceInputAudioDiagnostics> capture(const QString& filePath,
        std::optional<AudioInputDeviceInfo> recordedInputDevice) const;
};

}  // namespace venkal
