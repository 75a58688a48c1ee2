#include "insertion/writeback/identity/synthetic_paste_input_fence.h"

namespace venkal {

SyntheticPasteInputFence::RecordResult SyntheticPasteInputFence::record(const SyntheticPasteInputEvent& event)
{
    if (pairState == PairState::invalid)
        return RecordResult::alreadyInvalid;
    ++ingressRevision;
    const bool own = event.tag == tag && event.sourcePID == sourcePID;
    // The modifier may go down and up around the chord any number of times. A mouse-down never
    // carries our tag, so it cannot pass here even with key code 0.
    if (own && event.keyCode == modifierKeyCode && event.tag != SyntheticPasteInputEvent::mouseDownTag)
        return RecordResult::accepted;
    const bool chord = own && event.keyCode == keyCode;
    if (chord && pairState == PairState::pendingKeyDown && event.isKeyDown) {
        pairState = PairState::pendingKeyUp;
        return RecordResult::accepted;
    }
    if (chord && pairState == PairState::pendingKeyUp && !event.isKeyDown) {
        pairState = PairState::consumedOwnPair;
        return RecordResult::accepted;
    }
    pairState = PairState::invalid;
    return RecordResult::invalidated;
}

} // namespace venkal
