#pragma once

#include "insertion/focus/focused_external_target.h"
#include "insertion/focus/interaction_anchor_snapshot.h"
#include "insertion/writeback/identity/writeback_process_identity.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"

#include <optional>

namespace venkal {

class FocusWorkspace;

// The identity of a write target across observations: process, window and surface as plain
// strings and numbers, equal for two observations of one field and different for another
// window, field or launch. Valid within one run only: the hashes they hold are the stable
// hash of an element's bus name and path, and of an identifier text.
WritebackProcessIdentity expressionProcessIdentity(const FocusedExternalTarget& target, FocusWorkspace& workspace);
// "ax:" and the window element's hash (the application element's when there is no window).
WritebackWindowToken expressionWindowToken(const FocusedExternalTarget& target);
WritebackSurfaceToken expressionSurfaceToken(const FocusedExternalTarget& target);
// Milliseconds since 1970 of the anchor's time; 0 without one.
quint64 expressionInteractionEpoch(const std::optional<InteractionAnchorSnapshot>& anchor);
bool expressionFrontmostApplicationMatches(const FocusedExternalTarget& target, FocusWorkspace& workspace);
// Whether the target found after an effect is the one written to. A field is matched by its
// snapshot; a frontmost paste receiver has no place or geometry in its snapshot to match, so
// it must be a receiver of the same window with the same element focused.
bool expressionPostEffectTargetMatches(const FocusedExternalTarget& current, const FocusedExternalTarget& written);

// Milliseconds since 1970, rounded half away from zero; before 1970 (or absent) gives 0.
quint64 writebackMillisecondsSince1970(const std::optional<QDateTime>& date);

struct WritebackAXSurfaceIdentityPolicy {
    // "ax-semantic:pid:role:subrole:identifier:path:frame" ("nil" for what is missing) when the
    // record has an identifier, a child path or a frame; else "ax:" and the fallback hash.
    static WritebackSurfaceToken token(const ExternalFocusSnapshot& snapshot, size_t fallbackHash);
    // "x,y,width,height" each rounded half away from zero; absent unless both are present.
    static std::optional<QString> semanticFrame(const std::optional<QPointF>& position, const std::optional<QSizeF>& size);
};

} // namespace venkal
