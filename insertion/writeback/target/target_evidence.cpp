#include "insertion/writeback/target/target_evidence.h"

namespace venkal {

bool TargetEvidence::isCurrentEditableTargetCandidate() const
{
    return editableState == EditableState::confirmed && protectionAssessment == ProtectionAssessment::ordinary
        && disqualifiers.isEmpty() && surfaceKind != TargetSurfaceKind::shell
        && surfaceKind != TargetSurfaceKind::nonInput;
}

bool TargetEvidence::isCurrentFrontmostPasteReceiverCandidate() const
{
    return source == TargetEvidenceSource::axFocus && surfaceKind == TargetSurfaceKind::currentFrontmostPasteReceiver
        && editableState == EditableState::unknown && expectedDeltaCapability == ExpectedDeltaCapability::none
        && acceptedWriteChannels == QSet<WriteChannel> { WriteChannel::nativePaste }
        && protectionAssessment == ProtectionAssessment::noKnownProtectedSignal && !interactionEpoch
        && disqualifiers.isEmpty() && !adapterID && !qualificationSubject && !spreadsheetCellSafety;
}

} // namespace venkal
