#include "insertion/writeback/target/focus_observation.h"

namespace venkal {

QList<TargetEvidence> FocusObservation::allEvidence() const
{
    QList<TargetEvidence> evidence;
    evidence.reserve(1 + hitTestCandidates.size() + compatibilityCandidates.size());
    if (axFocusCandidate)
        evidence.append(*axFocusCandidate);
    evidence.append(hitTestCandidates);
    evidence.append(compatibilityCandidates);
    return evidence;
}

std::optional<DeliveryTargetRejection> SystemPasteFocusGuardPolicy::rejection(const SystemPasteFocusGuardFacts& facts)
{
    if (!facts.focusReadable)
        return DeliveryTargetRejection::accessibilityUnavailable;
    // A secure field is refused whoever owns it, this application included.
    if (facts.secureInputSignal || facts.secureFieldSignal)
        return DeliveryTargetRejection::protectedInput;
    if (!facts.windowContinuous)
        return DeliveryTargetRejection::targetChangedBeforeCommit;
    switch (facts.owner) {
    case SystemPasteFocusOwner::frontmostProcess:
    case SystemPasteFocusOwner::unreadable:
        return std::nullopt;
    case SystemPasteFocusOwner::venkal:
        return DeliveryTargetRejection::venkalOwnedFocus;
    case SystemPasteFocusOwner::otherProcess:
        return DeliveryTargetRejection::targetChangedBeforeCommit;
    }
    return DeliveryTargetRejection::targetChangedBeforeCommit;
}

} // namespace venkal
