#include "voice-command-panel/preview/voice_command_preview_outcome_list.h"

#include "voice-command-panel/hud/voice_command_hud_execution.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <algorithm>

namespace venkal::VoiceCommandPreviewOutcomeList {

bool executionActive(const VoiceCommandHUDExecution* execution) { return execution && execution->store(); }

QList<VoiceCommandPreviewOutcome> listedOutcomes(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution)
{
    return executionActive(execution) ? execution->scopeOutcomes : store.scopeOutcomes();
}

QList<VoiceCommandPreviewAttentionItem> listedAttentionItems(
    const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution)
{
    if (executionActive(execution))
        return execution->excludedAttentionItems;
    return store.globalAttentionItems() + store.excludedAttentionItems();
}

QList<VoiceCommandPreviewContentItem> items(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution)
{
    return VoiceCommandPreviewContentItem::ordered(listedOutcomes(store, execution), listedAttentionItems(store, execution));
}

qsizetype readyCount(const QList<VoiceCommandPreviewOutcome>& outcomes)
{
    return std::count_if(outcomes.cbegin(), outcomes.cend(), &VoiceCommandPreviewReducer::isCreatable);
}

ScopeSummary scopeSummary(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution, InterfaceLanguage language)
{
    const qsizetype pending = executionActive(execution) ? execution->attentionCount : store.displayAttentionCount();
    return { VoiceCommandPreviewCopy::text(Key::readyCount, language, readyCount(listedOutcomes(store, execution))),
        VoiceCommandPreviewCopy::text(Key::pendingCount, language, pending) };
}

Key requestStatusKey(const QString& code)
{
    if (code == QLatin1String("unsupported_request"))
        return Key::unsupportedRequest;
    if (code == QLatin1String("unsupported_execution_relationship"))
        return Key::unsupportedRelationship;
    return Key::unclearIntent;
}

RequestRow requestRow(const VoiceCommandPreviewAttentionItem& item, const VoiceCommandPreviewStore& store,
    const VoiceCommandHUDExecution* execution)
{
    RequestRow row;
    row.item = item;
    row.attentionID = item.attentionID;
    row.sourceText = item.sourceText();
    const bool active = executionActive(execution);
    const QList<VoiceCommandPreviewAttentionItem> excluded = store.excludedAttentionItems();
    row.excluded = active || std::any_of(excluded.cbegin(), excluded.cend(), [&](const VoiceCommandPreviewAttentionItem& other) {
        return other.attentionID == item.attentionID;
    });
    row.offersRestore = row.excluded && !active;
    row.restoreEnabled = row.offersRestore && store.canEdit();
    row.statusKey = requestStatusKey(item.code);
    row.actionsEnabled = !row.excluded && store.canEdit();
    return row;
}

bool originalInputStartsExpanded(const VoiceCommandPreviewStore& store)
{
    if (!store.scopeOutcomes().isEmpty())
        return false;
    return store.serverPlan() ? store.serverPlan()->attentionItems.isEmpty() : store.notCreatedAttentionItems().isEmpty();
}

EditRetry editRetry(const VoiceCommandPreviewStore& store)
{
    if (store.canRetryRequalification())
        return EditRetry::requalification;
    if (store.canRetryDraftPersistence())
        return EditRetry::draftSave;
    return EditRetry::none;
}

} // namespace venkal::VoiceCommandPreviewOutcomeList
