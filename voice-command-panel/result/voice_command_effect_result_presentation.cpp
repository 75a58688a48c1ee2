#include "voice-command-panel/result/voice_command_effect_result_presentation.h"

#include "app/assistants/agents/expression_agent.h"
#include "connectors/executor/connected_app_write_adapter_catalog.h"
#include "voice-commands/models/effects/voice_command_effect_adapting.h"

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
    if (receipt.state != VoiceCommandEffectState::outcomeUnknown)
        return false;
    const auto outcome = std::find_if(plan.outcomes.cbegin(), plan.outcomes.cend(),
        [&](const VoiceCommandConfirmedOutcome& each) { return each.outcomeID == receipt.outcomeID; });
    if (outcome == plan.outcomes.cend())
        return false;
    const VoiceCommandReadBack offered = ConnectedAppWriteAdapterCatalog::readBack(*outcome);
    // A write cut off before its record named nothing: its app must be able to look for it.
    if (!receipt.providerObjectReference)
        return offered == VoiceCommandReadBack::byReferenceOrSearch;
    return !receipt.providerObjectReference->trimmed().isEmpty() && offered != VoiceCommandReadBack::none;
}

bool isExecuting(const QList<VoiceCommandEffectReceipt>& receipts)
{
    if (any(receipts, VoiceCommandEffectState::dispatching))
        return true;
    if (any(receipts, VoiceCommandEffectState::outcomeUnknown))
        return false;
    return any(receipts, VoiceCommandEffectState::prepared);
}

bool allCreated(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan, bool keepsResultVisible,
    bool leftSomethingOut)
{
    return !keepsResultVisible && !leftSomethingOut && canAutoDismiss(receipts) && !requiresMailContinuation(receipts, plan);
}

bool showsFooter(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan, bool leftSomethingOut)
{
    if (leftSomethingOut)
        return true;
    if (canAutoDismiss(receipts) && !requiresMailContinuation(receipts, plan))
        return false;
    return !isExecuting(receipts);
}

QList<VoiceCommandEffectReceipt> visibleReceipts(
    const QList<VoiceCommandEffectReceipt>& receipts, const QList<VoiceCommandPreviewOutcome>& retainedOutcomes)
{
    QList<VoiceCommandEffectReceipt> visible;
    for (const VoiceCommandEffectReceipt& receipt : receipts) {
        const bool retained = std::any_of(retainedOutcomes.cbegin(), retainedOutcomes.cend(),
            [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == receipt.outcomeID; });
        if (!retained)
            visible.append(receipt);
    }
    return visible;
}

int scrollHeight(int panelHeight, bool showsFooter)
{
    // Padding 16 above and below, the 32 high header; with the footer its 36 and two gaps of 12,
    // without it one gap.
    const int footer = showsFooter ? 36 + 24 : 12;
    return std::max(0, panelHeight - 32 - 32 - footer);
}

QString title(const VoiceCommandConfirmedPlan& plan, InterfaceLanguage language)
{
    return headerTitle(isCast(plan), language);
}

bool isCast(const VoiceCommandConfirmedPlan& plan)
{
    return plan.policyScope == QLatin1String(VoiceCommandConfirmationReceipt::castPolicyScope);
}

QString headerTitle(bool cast, InterfaceLanguage language)
{
    return cast ? QStringLiteral("Zoze") : expression_agent_mode::title(ExpressionAgentMode::workflow, language);
}

QString headerSymbol(bool cast)
{
    return cast ? QStringLiteral("arrow.up.forward.app") : QStringLiteral("waveform");
}

bool belongsTo(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan)
{
    return result.runID == plan.runID && result.planID == plan.planID && result.previewVersion == plan.previewVersion;
}

} // namespace venkal::VoiceCommandEffectResultPresentation
