#pragma once

#include "insertion/writeback/identity/writeback_effect_key.h"

#include <QHashFunctions>
#include <QtGlobal>

#include <limits>

namespace venkal {

// One input event as the passive paste witness presents it to the fence. Mouse-downs carry
// the smallest tag, key code 0 and isKeyDown true, so they never count as the own chord.
struct SyntheticPasteInputEvent {
    static constexpr qint64 mouseDownTag = std::numeric_limits<qint64>::min();

    qint64 tag = 0;
    qint32 sourcePID = 0;
    quint16 keyCode = 0;
    bool isKeyDown = false;

    static SyntheticPasteInputEvent mouseDown(qint32 sourcePID) { return { mouseDownTag, sourcePID, 0, true }; }

    bool operator==(const SyntheticPasteInputEvent&) const = default;
};

// Proves that, since one native paste started, the only input was our own paste chord: any
// number of our own modifier events and exactly one key-down then key-up of our own paste
// key, and no mouse button. One per native-paste attempt, owned by the passive witness,
// which serialises every call.
struct SyntheticPasteInputFence {
    enum class PairState { pendingKeyDown, pendingKeyUp, consumedOwnPair, invalid };
    enum class RecordResult { accepted, invalidated, alreadyInvalid };

    WritebackEffectKey effectKey;
    // What our own synthetic events carry in their source user data.
    qint64 tag = 0;
    qint32 sourcePID = 0;
    // The key code of the paste key, in the code space the event stream reports.
    quint16 keyCode = 0;
    // The key code of the chord's modifier key in that same code space, resolved through the
    // keyboard layout by whoever builds the fence: the stored chord's fixed modifier number
    // means another key on this desktop (55 is X's V key), so it is never compared directly.
    quint16 modifierKeyCode = 0;
    // Events recorded while the fence was valid, the invalidating one included.
    quint64 ingressRevision = 0;
    PairState pairState = PairState::pendingKeyDown;

    RecordResult record(const SyntheticPasteInputEvent& event);

    bool operator==(const SyntheticPasteInputFence&) const = default;
};

inline size_t qHash(const SyntheticPasteInputFence& fence, size_t seed = 0)
{
    return qHashMulti(seed, fence.effectKey, fence.tag, fence.sourcePID, fence.keyCode, fence.modifierKeyCode,
        fence.ingressRevision, static_cast<int>(fence.pairState));
}

} // namespace venkal
