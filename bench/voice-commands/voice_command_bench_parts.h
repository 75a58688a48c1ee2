#pragma once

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
    const auto now = voiceCommandContinuousNow();
    plan.serverTimeAnchor = VoiceCommandServerTimeAnchor { 1000, now, now };
    VoiceCommandConfirmationReceipt receipt;
    receipt.version = plan.policyScope ? VoiceCommandConfirmationReceipt::castVersion : VoiceCommandConfirmationReceipt::commandVersion;
    receipt.algorithm = "HMAC-SHA256";
    receipt.keyID = "k1";
    receipt.accountScopeDigest = VoiceCommandConfirmationReceipt::accountScopeDigestOf("acct");
    receipt.environment = "live";
    receipt.planID = plan.planID;
    receipt.previewVersion = plan.previewVersion;
    receipt.planDigest = plan.planDigest;
    receipt.policyScope = plan.policyScope;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes) {
        receipt.orderedOutcomeIDs.append(outcome.outcomeID);
        receipt.bindings.append({ outcome.outcomeID, outcome.profileID, outcome.connectorID, outcome.connectorInstanceID,
            outcome.toolName, outcome.schemaFingerprint, outcome.destinationRevision, outcome.targetToken,
            outcome.capabilityRevision, VoiceCommandConfirmationReceipt::projectionDigest(outcome.projectedFields).value(),
            outcome.effectKey });
    }
    receipt.issuedAt = 999;
    receipt.expiresAt = 2799;
    receipt.signature = QString(64, QLatin1Char('0'));
    plan.confirmationReceipt = receipt;
}

} // namespace venkal::bench
