#include "voice-commands/models/preview/voice_command_preview_plan.h"

namespace venkal {

std::optional<VoiceCommandRecoveryAction> VoiceCommandPreviewOutcome::availabilityRecoveryAction() const
{
    if (availability.state == VoiceCommandCapabilityAvailability::ready)
        return std::nullopt;
    const QString reason = availability.reason.value_or(QString());
    if (reason == QLatin1String("app_choice_required") || reason == QLatin1String("target_choice_required"))
        return std::nullopt;
    if (!availability.action)
        return std::nullopt;
    const std::optional<VoiceCommandRecoveryAction> action = fromRawValue<VoiceCommandRecoveryAction>(*availability.action);
    if (!action)
        return std::nullopt;
    if (*action == VoiceCommandRecoveryAction::retryCheck || *action == VoiceCommandRecoveryAction::refresh)
        return action;
    if (!availability.recoveryOptions.isEmpty())
        return action;
    return selectedApp ? action : std::nullopt;
}

std::optional<VoiceCommandRecoveryAction> VoiceCommandPreviewOutcome::headerConnectionAction() const
{
    const std::optional<VoiceCommandRecoveryAction> action = availabilityRecoveryAction();
    return action && voiceCommandRecoveryActionConnects(*action) ? action : std::nullopt;
}

} // namespace venkal
