#include "app/actions/smart_panel_states.h"

namespace venkal {

namespace {

bool sameRepresentation(
    const std::optional<ContentActionSourceRepresentation>& a, const std::optional<ContentActionSourceRepresentation>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    // The writing-check target compares by identity: it is a live handle, not a value.
    return a->id == b->id && a->rawText == b->rawText && a->html == b->html && a->richText == b->richText
        && a->sourceKind == b->sourceKind && a->selectionAuthority == b->selectionAuthority
        && a->writingCheckTarget == b->writingCheckTarget;
}

} // namespace

bool SmartTranslateDraftState::operator==(const SmartTranslateDraftState& other) const
{
    return agentID == other.agentID && sourceSnapshotID == other.sourceSnapshotID && sourceText == other.sourceText
        && sameRepresentation(sourceRepresentation, other.sourceRepresentation)
        && representedText == other.representedText && textSource == other.textSource
        && sourceKind == other.sourceKind && action == other.action && selectedActionID == other.selectedActionID
        && isInputExpanded == other.isInputExpanded && expandedActionID == other.expandedActionID
        && frozenActionOrder == other.frozenActionOrder && pendingParameters == other.pendingParameters
        && pendingOfficialParameters == other.pendingOfficialParameters && castInstruction == other.castInstruction
        && isRecordingCommand == other.isRecordingCommand && hudPhase == other.hudPhase
        && isPhaseReady == other.isPhaseReady && isResolvingSelection == other.isResolvingSelection
        && attachmentLabel == other.attachmentLabel && warningMessage == other.warningMessage;
}

} // namespace venkal
