#pragma once

#include "insertion/writeback/identity/writeback_effect_key.h"

#include <QUuid>

namespace venkal {

// One observation of a written segment: its own identifier and the write-back it watches.
struct CorrectionObservationIdentity {
    QUuid id;
    WritebackEffectKey requestKey;

    bool operator==(const CorrectionObservationIdentity&) const = default;
};

} // namespace venkal
