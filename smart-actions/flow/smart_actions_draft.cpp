#include "smart-actions/flow/smart_actions_draft.h"

#include "insertion/selection/writing_check_native_target.h"

namespace venkal::smart_actions_draft {

SmartProcessingAction action(const SmartTranslateDraftState& draft)
{
    return draft.action.canConvert<SmartProcessingAction>() ? draft.action.value<SmartProcessingAction>()
                                                            : SmartProcessingAction::translate;
}

void setAction(SmartTranslateDraftState& draft, SmartProcessingAction action)
{
    draft.action = QVariant::fromValue(action);
}

SmartProcessingHUDPhase phase(const SmartTranslateDraftState& draft)
{
    return draft.hudPhase.canConvert<SmartProcessingHUDPhase>() ? draft.hudPhase.value<SmartProcessingHUDPhase>()
                                                                : SmartProcessingHUDPhase();
}

void setPhase(SmartTranslateDraftState& draft, const SmartProcessingHUDPhase& phase)
{
    draft.hudPhase = QVariant::fromValue(phase);
    draft.isPhaseReady = phase.isReady();
}

PendingParameters pendingParameters(const SmartTranslateDraftState& draft)
{
    return draft.pendingParameters.value<PendingParameters>();
}

void setPendingParameters(SmartTranslateDraftState& draft, const PendingParameters& values)
{
    draft.pendingParameters = QVariant::fromValue(values);
}

PendingOfficialParameters pendingOfficialParameters(const SmartTranslateDraftState& draft)
{
    return draft.pendingOfficialParameters.value<PendingOfficialParameters>();
}

void setPendingOfficialParameters(SmartTranslateDraftState& draft, const PendingOfficialParameters& values)
{
    draft.pendingOfficialParameters = QVariant::fromValue(values);
}

SmartTranslateDraftState opened(const QUuid& agentID)
{
    SmartTranslateDraftState draft;
    draft.agentID = agentID;
    draft.sourceSnapshotID = QUuid::createUuid();
    setAction(draft, SmartProcessingAction::translate);
    setPhase(draft, SmartProcessingHUDPhase());
    setPendingParameters(draft, {});
    setPendingOfficialParameters(draft, {});
    return draft;
}

std::optional<ContentActionSourceRepresentation> currentSourceRepresentation(const SmartTranslateDraftState& draft)
{
    if (!draft.sourceRepresentation || draft.sourceRepresentation->id != draft.sourceSnapshotID
        || draft.sourceRepresentation->sourceKind != draft.sourceKind || !draft.representedText
        || *draft.representedText != draft.sourceText)
        return std::nullopt;
    return draft.sourceRepresentation;
}

void clearSourceRepresentation(SmartTranslateDraftState& draft)
{
    // The target's authority goes at once (under its lock); the rest of its invalidation runs
    // on its own worker.
    if (draft.sourceRepresentation && draft.sourceRepresentation->writingCheckTarget)
        draft.sourceRepresentation->writingCheckTarget->invalidate();
    setPendingOfficialParameters(draft, {});
    draft.sourceRepresentation.reset();
    draft.representedText.reset();
}

void applySourceRepresentation(
    SmartTranslateDraftState& draft, const ContentActionSourceRepresentation& representation, const QString& processedText)
{
    const bool textChanged = draft.sourceText != processedText;
    draft.sourceText = processedText;
    if (textChanged)
        clearSourceRepresentation(draft);
    const bool idChanged = draft.sourceSnapshotID != representation.id;
    draft.sourceSnapshotID = representation.id;
    if (idChanged)
        clearSourceRepresentation(draft);
    const bool kindChanged = draft.sourceKind != representation.sourceKind;
    draft.sourceKind = representation.sourceKind;
    if (kindChanged)
        clearSourceRepresentation(draft);
    draft.sourceRepresentation = representation;
    draft.representedText = processedText;
}

std::optional<SmartProcessingAction> actionForKind(ContentActionKind kind)
{
    switch (kind) {
    case ContentActionKind::translate:
        return SmartProcessingAction::translate;
    case ContentActionKind::summarize:
        return SmartProcessingAction::summarize;
    case ContentActionKind::explain:
        return SmartProcessingAction::explain;
    case ContentActionKind::rewrite:
        return SmartProcessingAction::rewrite;
    default:
        return std::nullopt;
    }
}

std::optional<ContentActionKind> kindForAction(SmartProcessingAction action)
{
    switch (action) {
    case SmartProcessingAction::translate:
        return ContentActionKind::translate;
    case SmartProcessingAction::summarize:
        return ContentActionKind::summarize;
    case SmartProcessingAction::explain:
        return ContentActionKind::explain;
    case SmartProcessingAction::rewrite:
        return ContentActionKind::rewrite;
    default:
        return std::nullopt;
    }
}

bool hasAutomaticSelection(const SmartTranslateDraftState& draft)
{
    return draft.textSource == AgentDraftTextSource::automatic && !draft.sourceText.trimmed().isEmpty();
}

bool allowsTextEditing(const SmartTranslateDraftState& draft)
{
    const bool previewReadOnly
        = !draft.isPhaseReady || draft.isRecordingCommand || hasAutomaticSelection(draft) || draft.attachmentLabel;
    return !previewReadOnly && draft.isPhaseReady && !draft.isResolvingSelection;
}

} // namespace venkal::smart_actions_draft
