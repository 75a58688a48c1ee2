#include "voice-commands/models/preview/voice_command_preview_plan.h"

namespace venkal {

std::optional<QString> VoiceCommandPreviewOutcome::headline(
    const QMap<QString, VoiceCommandCanonicalField>& canonical, const QMap<QString, VoiceCommandFieldValue>& projected)
{
    static constexpr const char* titleFields[] = { "title", "subject", "item", "body" };
    const auto textOf = [](const VoiceCommandFieldValue& value) -> std::optional<QString> {
        if (const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&value.value); text && !text->value.trimmed().isEmpty())
            return text->value;
        return std::nullopt;
    };
    for (const char* name : titleFields) {
        const auto found = canonical.constFind(QString::fromLatin1(name));
        if (found != canonical.constEnd())
            if (const std::optional<QString> text = textOf(found->value))
                return text;
    }
    for (const char* name : titleFields) {
        const auto found = projected.constFind(QString::fromLatin1(name));
        if (found != projected.constEnd())
            if (const std::optional<QString> text = textOf(*found))
                return text;
    }
    return std::nullopt;
}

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
