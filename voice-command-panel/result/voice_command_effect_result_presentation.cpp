#include "voice-command-panel/result/voice_command_effect_result_presentation.h"

#include <algorithm>

namespace venkal::VoiceCommandEffectResultPresentation {

namespace {

bool any(const QList<VoiceCommandEffectReceipt>& receipts, VoiceCommandEffectState state)
{
    return std::any_of(receipts.cbegin(), receipts.cend(), [state](const VoiceCommandEffectReceipt& receipt) { return receipt.state == state; });
}

} // namespace

bool canAutoDismiss(const QList<VoiceCommandEffectReceipt>& receipts)
{
    return !receipts.isEmpty() && std::all_of(receipts.cbegin(), receipts.cend(), [](const VoiceCommandEffectReceipt& receipt) {
        return receipt.state == VoiceCommandEffectState::created;
    });
}

bool requiresMailContinuation(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan)
{
    return std::any_of(receipts.cbegin(), receipts.cend(), [&](const VoiceCommandEffectReceipt& receipt) {
        if (receipt.state != VoiceCommandEffectState::created && receipt.state != VoiceCommandEffectState::accepted
            && receipt.state != VoiceCommandEffectState::outcomeUnknown)
            return false;
        return std::any_of(plan.outcomes.cbegin(), plan.outcomes.cend(), [&](const VoiceCommandConfirmedOutcome& outcome) {
            return outcome.outcomeID == receipt.outcomeID && outcome.effectKey == receipt.effectKey
                && outcome.kind == VoiceCommandOutcomeKind::draft && outcome.connectorID == QLatin1String("apple_mail");
        });
    });
}

bool isExecuting(const QList<VoiceCommandEffectReceipt>& receipts)
{
    if (any(receipts, VoiceCommandEffectState::dispatching))
        return true;
    if (any(receipts, VoiceCommandEffectState::outcomeUnknown))
        return false;
    return any(receipts, VoiceCommandEffectState::prepared);
}

bool belongsTo(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan)
{
    return result.runID == plan.runID && result.planID == plan.planID && result.previewVersion == plan.previewVersion;
}

} // namespace venkal::VoiceCommandEffectResultPresentation
