#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {

// The failures the voice and text pipelines raise themselves, as opposed to the backend's or
// the desktop's.
class VoiceInputPipelineError {
public:
    enum class Case { silentCapturedAudio, professionalAssistantPreparing, professionalAssistantSetupFailed, emptyOutput };

    // `inputDeviceName`: the microphone the recording used, when known.
    static VoiceInputPipelineError silentCapturedAudio(std::optional<QString> inputDeviceName);
    // `agentName`: the assistant's name trimmed, or as it stands when trimming leaves nothing.
    static VoiceInputPipelineError professionalAssistantPreparing(const QString& agentName);
    static VoiceInputPipelineError professionalAssistantSetupFailed(const QString& agentName);
    static VoiceInputPipelineError emptyOutput() { return VoiceInputPipelineError(Case::emptyOutput); }

    Case errorCase() const { return m_case; }
    const std::optional<QString>& inputDeviceName() const { return m_inputDeviceName; }
    const QString& agentName() const { return m_agentName; }

    QString message(InterfaceLanguage language, const LocalizedTextLookup& catalog = {}) const;
    // The English message.
    QString localizedDescription() const { return message(InterfaceLanguage::english); }
    // The code analytics reports for the case.
    QString analyticsCode() const;

    bool operator==(const VoiceInputPipelineError&) const = default;

private:
    explicit VoiceInputPipelineError(Case errorCase) : m_case(errorCase) { }

    Case m_case;
    std::optional<QString> m_inputDeviceName;
    QString m_agentName;
};

} // namespace venkal
