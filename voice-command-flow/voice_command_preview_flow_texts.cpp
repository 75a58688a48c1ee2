#include "voice-command-flow/voice_command_preview_flow_texts.h"

#include "app/localization/venkal_copy.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-commands/effects/voice_command_execution_coordinator.h"

namespace venkal::voice_command_flow_texts {

namespace {

using Copy = VoiceCommandPreviewCopy;

} // namespace

QString noClearAction(InterfaceLanguage language) { return Copy::text(Copy::Key::noExplicitIntent, language); }

QString confirmationExpired(InterfaceLanguage language) { return Copy::text(Copy::Key::confirmationExpired, language); }

QString ledgerUnavailable(InterfaceLanguage language)
{
    // One line of the panel's status: the cause and the way out, no more.
    return VenkalCopy(language).text(QStringLiteral("未创建：Venkal 无法记录这些项目，因此没有发送任何内容。请点按“重试”。"),
        QStringLiteral("Not created: Venkal could not record these items, so nothing was sent. Press Retry."));
}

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
    bool unrecorded = false;
    for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
        if (receipt.state == VoiceCommandEffectState::failed)
            return Copy::text(Copy::Key::creationFailed, language);
        unrecorded = unrecorded
            || (receipt.state == VoiceCommandEffectState::failedBeforeWrite
                && receipt.evidenceKind == VoiceCommandExecutionCoordinator::ledgerUnavailableEvidence);
    }
    if (unrecorded)
        return ledgerUnavailable(language);
    return Copy::text(Copy::Key::failedBeforeWrite, language);
}

QString executionEndWithReason(const QString& end, const QString& reason, InterfaceLanguage language)
{
    // The full-width colon where the language writes one.
    const bool wide = language == InterfaceLanguage::chinese || language == InterfaceLanguage::japanese;
    return end + (wide ? QStringLiteral("：") : QStringLiteral(": ")) + reason;
}

} // namespace venkal::voice_command_flow_texts
