#include "voice-commands/preview/voice_command_onboarding_report.h"

namespace venkal {

OnboardingVozudiRidiLifecycle::PreviewConfirmState onboardingPreviewConfirmState(
    VoiceCommandPreviewStore::ConfirmState state)
{
    using From = VoiceCommandPreviewStore::ConfirmState;
    using To = OnboardingVozudiRidiLifecycle::PreviewConfirmState;
    switch (state) {
    case From::idle:
        return To::idle;
    case From::submitting:
        return To::submitting;
    case From::unknown:
        return To::unknown;
    case From::persistenceFailed:
        return To::persistenceFailed;
    case From::invalidReceipt:
        return To::invalidReceipt;
    case From::stale:
        return To::stale;
    case From::failed:
        return To::failed;
    case From::confirmed:
        return To::confirmed;
    }
    return To::failed;
}

QList<OnboardingVozudiRidiLifecycle::EffectReceipt> onboardingEffectReceipts(const VoiceCommandEffectResult& result)
{
    QList<OnboardingVozudiRidiLifecycle::EffectReceipt> receipts;
    receipts.reserve(result.receipts.size());
    for (const VoiceCommandEffectReceipt& receipt : result.receipts)
        receipts.append({ receipt.outcomeID, receipt.state });
    return receipts;
}

} // namespace venkal
