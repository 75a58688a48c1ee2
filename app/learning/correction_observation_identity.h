#pragma once

#include "insertion/writeback/identity/writeback_effect_key.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"

#include <QUuid>

namespace venkal {

// One observation of a written segment: its own identifier, the write-back it watches and the
// field that was written. A later observation of the same delivery is another identity.
struct CorrectionObservationIdentity {
    QUuid id;
    WritebackEffectKey requestKey;
    TargetToken targetToken;

    bool operator==(const CorrectionObservationIdentity&) const = default;
};

} // namespace venkal
