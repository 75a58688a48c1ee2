#include "connectors/apple-mail/mail_effect_receipt_lookup.h"

#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-workflows/hub/voice_workflow_effect_receipt_lookup.h"

#include <qcoro/qcorotask.h>

namespace venkal {

AppleMailEffectReceipt mailEffectReceipt(const VoiceCommandEffectReceipt& receipt)
{
    using Mail = AppleMailEffectReceipt::State;
    Mail state = Mail::prepared;
    switch (receipt.state) {
    case VoiceCommandEffectState::prepared: state = Mail::prepared; break;
    case VoiceCommandEffectState::dispatching: state = Mail::dispatching; break;
    case VoiceCommandEffectState::created: state = Mail::created; break;
    case VoiceCommandEffectState::accepted: state = Mail::accepted; break;
    case VoiceCommandEffectState::failedBeforeWrite: state = Mail::failedBeforeWrite; break;
    case VoiceCommandEffectState::failed: state = Mail::failed; break;
    case VoiceCommandEffectState::outcomeUnknown: state = Mail::outcomeUnknown; break;
    case VoiceCommandEffectState::cancelled: state = Mail::cancelled; break;
    }
    return { receipt.effectKey, state, receipt.retryAllowed };
}

namespace {

using MailReceiptLookup = VoiceWorkflowEffectReceiptLookup<AppleMailEffectReceipt>;

QCoro::Task<Result<std::optional<AppleMailEffectReceipt>, QString>> readMailReceipt(
    std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger, QString effectKey)
{
    if (!ledger)
        co_return std::optional<AppleMailEffectReceipt> {};
    auto reading = ledger->receipt(effectKey);
    const std::optional<VoiceCommandEffectReceipt> receipt = co_await reading;
    if (!receipt)
        co_return std::optional<AppleMailEffectReceipt> {};
    co_return std::optional(mailEffectReceipt(*receipt));
}

// One ledger's receipt as the mail automation reads it. A ledger that is missing or unavailable
// answers none (it reports its own unavailability), so the draft is refused as unavailable.
MailReceiptLookup::Read mailReceiptsOf(std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger)
{
    return [ledger = std::move(ledger)](QString effectKey) -> QCoro::Task<Result<std::optional<AppleMailEffectReceipt>, QString>> {
        return readMailReceipt(ledger, std::move(effectKey));
    };
}

} // namespace

SystemAppleMailAutomation::EffectReceiptLookup mailEffectReceiptLookup(
    std::shared_ptr<VoiceCommandPreviewEffectLedger> voiceCommands, std::shared_ptr<VoiceCommandPreviewEffectLedger> casts)
{
    auto receipts = std::make_shared<MailReceiptLookup>(
        QList<MailReceiptLookup::Ledger> { { QStringLiteral("voice-command"), mailReceiptsOf(std::move(voiceCommands)) },
            { QStringLiteral("cast"), mailReceiptsOf(std::move(casts)) } },
        MailReceiptLookup::Report {});
    return [receipts](QString effectKey) { return MailReceiptLookup::find(receipts, std::move(effectKey)); };
}

} // namespace venkal
