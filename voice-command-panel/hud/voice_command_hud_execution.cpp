#include "voice-command-panel/hud/voice_command_hud_execution.h"

#include "voice-commands/effects/voice_command_effect_result_store.h"

#include <utility>

namespace venkal {

VoiceCommandHUDExecution::VoiceCommandHUDExecution(QObject* parent)
    : QObject(parent)
{
}

VoiceCommandHUDExecution::~VoiceCommandHUDExecution() = default;

void VoiceCommandHUDExecution::begin(const VoiceCommandConfirmedPlan& plan, VoiceCommandEffectResultStore* store, std::function<void()> done)
{
    confirmedPlan = plan;
    onDone = done ? std::move(done) : std::function<void()>([] { });
    disconnect(m_observation);
    m_store = store;
    if (store)
        m_observation = connect(store, &VoiceCommandEffectResultStore::changed, this, &VoiceCommandHUDExecution::changed);
    emit changed();
}

void VoiceCommandHUDExecution::setRemainingSeconds(std::optional<int> seconds)
{
    if (seconds)
        seconds = std::max(*seconds, 0);
    if (seconds == m_remainingSeconds)
        return;
    m_remainingSeconds = seconds;
    emit changed();
}

} // namespace venkal

#include "moc_voice_command_hud_execution.cpp"
