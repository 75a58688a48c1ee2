#include "app/recording/voice_input_pipeline_error.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

namespace {

QString pipelineAgentName(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? name : trimmed;
}

} // namespace

VoiceInputPipelineError VoiceInputPipelineError::silentCapturedAudio(std::optional<QString> inputDeviceName)
{
    VoiceInputPipelineError error(Case::silentCapturedAudio);
    error.m_inputDeviceName = std::move(inputDeviceName);
    return error;
}

VoiceInputPipelineError VoiceInputPipelineError::professionalAssistantPreparing(const QString& agentName)
{
    VoiceInputPipelineError error(Case::professionalAssistantPreparing);
    error.m_agentName = pipelineAgentName(agentName);
    return error;
}

VoiceInputPipelineError VoiceInputPipelineError::professionalAssistantSetupFailed(const QString& agentName)
{
    VoiceInputPipelineError error(Case::professionalAssistantSetupFailed);
    error.m_agentName = pipelineAgentName(agentName);
    return error;
}

QString VoiceInputPipelineError::message(InterfaceLanguage language, const LocalizedTextLookup& catalog) const
{
    const VenkalCopy copy(language, catalog);
    switch (m_case) {
    case Case::silentCapturedAudio:
        if (m_inputDeviceName && !m_inputDeviceName->isEmpty())
            return copy.templateText(QStringLiteral("没有录到麦克风声音。请检查麦克风权限、静音状态和默认输入设备（当前为 {0}）。"),
                QStringLiteral("No microphone audio was captured. Check microphone access, mute state, and the "
                               "default input device (currently {0})."),
                { *m_inputDeviceName });
        return copy.text(QStringLiteral("没有录到麦克风声音。请检查麦克风权限、静音状态和默认输入设备。"),
            QStringLiteral("No microphone audio was captured. Check microphone access, mute state, and the default "
                           "input device."));
    case Case::professionalAssistantPreparing:
        return copy.templateText(QStringLiteral("我们正在准备 {0}。通常只需几秒，准备完成后即可开始使用。"),
            QStringLiteral("We're preparing {0}. This usually takes a few seconds, and it will be ready to use once "
                           "setup finishes."),
            { m_agentName });
    case Case::professionalAssistantSetupFailed:
        return copy.templateText(QStringLiteral("{0} 还没准备好。请重新保存或稍后再试。"),
            QStringLiteral("{0} isn't ready yet. Save again or try later."), { m_agentName });
    case Case::emptyOutput:
        return copy.text(QStringLiteral("转写完成，但没有可写回的文本。"),
            QStringLiteral("The transcription finished, but there was nothing to insert."));
    }
    return {};
}

QString VoiceInputPipelineError::analyticsCode() const
{
    switch (m_case) {
    case Case::silentCapturedAudio:
        return QStringLiteral("silent_captured_audio");
    case Case::professionalAssistantPreparing:
        return QStringLiteral("professional_assistant_preparing");
    case Case::professionalAssistantSetupFailed:
        return QStringLiteral("professional_assistant_setup_failed");
    case Case::emptyOutput:
        return QStringLiteral("empty_output");
    }
    return {};
}

} // namespace venkal
