#include "dictation/routes/recording_request_context.h"

#include "audio/devices/audio_input_device_diagnostics.h"
#include "audio/devices/audio_input_device_selector.h"
#include "audio/recording/audio_recorder.h"
#include "audio/recording/audio_recording_caller.h"
#include "audio/recording/serial_dispatch_queue.h"

#include <algorithm>
#include <memory>

namespace venkal::RecordingRequestContext {

QCoro::Task<AudioInputDeviceSelection> audioInputSelectionForRecording(
    QHash<QString, AudioInputDeviceQualityHistory> qualityHistory)
{
    auto caller = std::make_shared<AudioRecordingCaller<AudioInputDeviceSelection>>();
    AudioRecorder::lifecycleQueue().async([caller, history = std::move(qualityHistory)] {
        const auto devices = AudioInputDeviceDiagnostics::allInputDevices();
        // With the lid closed the built-in microphone hears nothing useful.
        const bool builtInInputUnavailable = AudioInputDeviceDiagnostics::isClamshellClosed();
        caller->resolve(
            AudioInputDeviceSelector(history, kInputDeviceTakeoverThreshold).select(devices, builtInInputUnavailable));
    });
    auto outcome = co_await caller->wait();
    // The work above always answers with a selection; the caller's failure side stays unused.
    co_return outcome ? outcome.value() : AudioInputDeviceSelection {};
}

QStringList expressionPolishV2ProtectedTerms(const ProtectedTermSources& sources,
    ExpressionInputLanguage preferredInputLanguage, const std::optional<QString>& currentAppIdentifier, int limit)
{
    const QDateTime now = sources.now();
    const auto entries = sources.applyingUsage(sources.entries);
    const PersonalTermSelectionContext context { preferredInputLanguage, currentAppIdentifier, now };
    const QStringList terms = sources.select(entries, context, std::clamp(limit, 0, kMaxProtectedTerms));
    sources.logSelected(terms, preferredInputLanguage, now);
    return terms;
}

} // namespace venkal::RecordingRequestContext
