#pragma once

#include "tests/voice-commands/preview/voice_command_preview_stand_in_service.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"

#include <functional>

// What the voice-command benchmarks share: a panel that draws nothing and a bound receipt.
namespace venkal::bench {

// A preview panel that draws nothing: it keeps the callbacks it was shown with and says when it
// was shown and when a result was applied to it.
class VoiceCommandBenchPanel final : public VoiceCommandPreviewHUDController {
public:
    std::function<void()> shown;
    std::function<void(const VoiceCommandEffectResult&)> resultApplied;
    PreviewCallbacks callbacks;
    void show(std::shared_ptr<VoiceCommandPreviewStore>, InterfaceLanguage, QMap<QString, QString>, PreviewCallbacks given) override
    {
        callbacks = std::move(given);
        if (shown)
            shown();
    }
    bool showResult(const VoiceCommandConfirmedPlan&, const VoiceCommandEffectResult&, InterfaceLanguage, ResultContent,
        ResultHandlers) override
    {
        return true;
    }
    void applyResult(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan&) override
    {
        if (resultApplied)
            resultApplied(result);
    }
    void dismiss() override { }
    void suspendForConnectionAuthorization(const VozudiRidiConnectionRecoveryRequest&) override { }
    void yieldConnectionToSettings() override { }
    void resumeAfterConnectionRecovery(const VozudiRidiConnectionRecoveryRequest&) override { }
};

// The plan's confirmation receipt as the backend binds it, issued for account "acct" in "live"
// and current now on the continuous clock, its version by the plan's policy scope.
inline void bindBenchReceipt(VoiceCommandConfirmedPlan& plan)
{
    const VoiceCommandContinuousInstant now = voiceCommandContinuousNow();
    voice_command_test::bindConfirmationReceipt(
        plan, QStringLiteral("acct"), QStringLiteral("live"), VoiceCommandServerTimeAnchor { 1000, now, now }, 999);
}

} // namespace venkal::bench
