#pragma once

#include "app/hub/observed.h"

namespace venkal {

// The in-memory gate that lets one correction candidate of one write-back be confirmed, or
// updated automatically, at most once. The hub only holds it and empties it when the
// correction-learning runtime is cancelled; its bookkeeping comes with correction learning.
struct CorrectionLearningPolicy {
    static CorrectionLearningPolicy empty() { return {}; }
};

// The hub treats this record as having no equality: every write notifies.
template <> struct ObservedHasEquality<CorrectionLearningPolicy> : std::false_type { };

} // namespace venkal
