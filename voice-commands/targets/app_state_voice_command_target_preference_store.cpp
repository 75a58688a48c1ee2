// The hub's store of learned voice-command targets, made on first read.

#include "app/hub/app_state.h"
#include "voice-commands/targets/voice_command_target_preference_store.h"

#include <memory>

namespace venkal {

VoiceCommandTargetPreferenceStore& AppState::voiceCommandTargetPreferenceStore()
{
    if (!m_voiceCommandTargetPreferenceStore)
        m_voiceCommandTargetPreferenceStore = std::make_shared<VoiceCommandTargetPreferenceStore>(standardDefaults());
    return *m_voiceCommandTargetPreferenceStore;
}

} // namespace venkal
