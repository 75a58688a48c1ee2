#include "voice-command-flow/voice_command_preview_flow_texts.h"

#include "voice-command-flow/copy/voice_command_preview_copy.h"

namespace venkal::voice_command_flow_texts {

namespace {

using Copy = VoiceCommandPreviewCopy;

} // namespace

QString noClearAction(InterfaceLanguage language) { return Copy::text(Copy::Key::noExplicitIntent, language); }

QString confirmationExpired(InterfaceLanguage language) { return Copy::text(Copy::Key::confirmationExpired, language); }

bool hasExpiredConfirmation(const VoiceCommandEffectResult& result)
{
    for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
        if (receipt.evidenceKind == QLatin1String("confirmation_expired"))
            return true;
    }
    return false;
}

QString executionEnd(const VoiceCommandEffectResult& result, InterfaceLanguage language)
{
    switch (result.aggregateState) {
    case VoiceCommandAggregateEffectState::created:
        return Copy::text(Copy::Key::created, language);
    case VoiceCommandAggregateEffectState::completed:
        return Copy::text(Copy::Key::completed, language);
    case VoiceCommandAggregateEffectState::outcomeUnknown:
        return Copy::text(Copy::Key::outcomeUnknown, language);
    case VoiceCommandAggregateEffectState::cancelled:
        return hasExpiredConfirmation(result) ? confirmationExpired(language) : QString();
    case VoiceCommandAggregateEffectState::partial:
    case VoiceCommandAggregateEffectState::failed:
        break;
    }
    for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
        if (receipt.state == VoiceCommandEffectState::failed)
            return Copy::text(Copy::Key::creationFailed, language);
    }
    return Copy::text(Copy::Key::failedBeforeWrite, language);
}

} // namespace venkal::voice_command_flow_texts
