#pragma once

#include "insertion/writeback/identity/writeback_process_identity.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"

namespace venkal {

// The field the common-text palette was opened from, so that the chosen snippet goes back into
// that same field: its process, window and surface as the writeback names them.
struct CommonTextSourceBinding {
    WritebackProcessIdentity processIdentity;
    WritebackWindowToken windowToken;
    WritebackSurfaceToken surfaceToken;

    bool operator==(const CommonTextSourceBinding&) const = default;
};

} // namespace venkal
