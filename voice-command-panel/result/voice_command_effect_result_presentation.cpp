#include "voice-command-panel/result/voice_command_effect_result_presentation.h"

#include "connectors/executor/connected_app_write_adapter_catalog.h"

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

static bool handedToMail(const VoiceCommandEffectReceipt& receipt)
{
    return receipt.state == VoiceCommandEffectState::created || receipt.state == VoiceCommandEffectState::accepted
        || receipt.state == VoiceCommandEffectState::outcomeUnknown;
}

bool isMailDraftReceipt(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan)
{
    return std::any_of(plan.outcomes.cbegin(), plan.outcomes.cend(), [&](const VoiceCommandConfirmedOutcome& outcome) {
        return outcome.outcomeID == receipt.outcomeID && outcome.effectKey == receipt.effectKey
            && outcome.kind == VoiceCommandOutcomeKind::draft && outcome.connectorID == QLatin1String("apple_mail");
    });
}

bool requiresMailContinuation(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan)
{
    return std::any_of(receipts.cbegin(), receipts.cend(),
        [&](const VoiceCommandEffectReceipt& receipt) { return handedToMail(receipt) && isMailDraftReceipt(receipt, plan); });
}

bool usesMailFooter(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan)
{
    if (!requiresMailContinuation(receipts, plan))
        return false;
    return std::all_of(receipts.cbegin(), receipts.cend(), [&](const VoiceCommandEffectReceipt& receipt) {
        if (isMailDraftReceipt(receipt, plan))
            return handedToMail(receipt);
        return receipt.state == VoiceCommandEffectState::created || receipt.state == VoiceCommandEffectState::accepted;
    });
}

bool canReconcile(const VoiceCommandEffectReceipt& receipt, const VoiceCommandConfirmedPlan& plan)
{
    if (receipt.state != VoiceCommandEffectState::outcomeUnknown || receipt.providerObjectReference.value_or(QString()).trimmed().isEmpty())
        return false;
    const auto outcome = std::find_if(plan.outcomes.cbegin(), plan.outcomes.cend(),
        [&](const VoiceCommandConfirmedOutcome& each) { return each.outcomeID == receipt.outcomeID; });
    if (outcome == plan.outcomes.cend())
        return false;
    const std::optional<ConnectedAppWriteAdapterDescriptor> adapter = ConnectedAppWriteAdapterCatalog::descriptor(*outcome);
    return adapter && adapter->supportsReadbackReconciliation;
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
