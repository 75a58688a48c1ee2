#pragma once

#include "dictation/routes/voice_route_error.h"

#include <QString>

#include <optional>

namespace venkal {

// Why one dictation run ended without a delivered result. Route failures keep the route's
// own error, so a backend failure still carries its `FirebaseBuiltinAgentServiceError`.
class VoicePipelineError {
public:
    enum class Kind {
        cancelled, // the task was cancelled, or stopped being the current one
        silentCapturedAudio, // the recording holds no signal at all
        emptyOutput, // the final text is blank
        route, // the route (or the final delivery gate) failed: see routeError()
    };

    static VoicePipelineError cancelled() { return VoicePipelineError(Kind::cancelled); }
    static VoicePipelineError silentCapturedAudio(std::optional<QString> inputDeviceName);
    static VoicePipelineError emptyOutput() { return VoicePipelineError(Kind::emptyOutput); }
    static VoicePipelineError route(VoiceRouteError error);

    Kind kind() const { return m_kind; }
    const std::optional<QString>& inputDeviceName() const { return m_inputDeviceName; }
    const std::optional<VoiceRouteError>& routeError() const { return m_route; }
    // The backend failure inside a route failure, when there is one.
    const FirebaseBuiltinAgentServiceError* backendError() const;

    // A cancellation of the task, or a route that reports one.
    bool isCancellation() const;
    // "voice_input_silent_captured_audio", "voice_input_empty_output", the route's code, ...
    QString analyticsCode() const;
    QString message(InterfaceLanguage language) const;

private:
    explicit VoicePipelineError(Kind kind) : m_kind(kind) { }

    Kind m_kind;
    std::optional<QString> m_inputDeviceName;
    std::optional<VoiceRouteError> m_route;
};

} // namespace venkal
