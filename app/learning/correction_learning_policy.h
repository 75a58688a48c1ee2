#pragma once

#include "app/hub/observed.h"
#include "app/learning/correction_pair.h"
#include "insertion/writeback/identity/writeback_effect_key.h"

#include <QHash>
#include <QHashFunctions>
#include <QSet>
#include <QtGlobal>

namespace venkal {

// One candidate of one write-back.
struct CorrectionLearningConfirmationKey {
    WritebackEffectKey requestKey;
    // The candidate's position in the list extracted from that write-back.
    int candidateIndex = 0;

    bool operator==(const CorrectionLearningConfirmationKey&) const = default;
};

inline size_t qHash(const CorrectionLearningConfirmationKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.requestKey, key.candidateIndex);
}

// The in-memory gate that lets one correction candidate of one write-back be confirmed, or
// updated automatically, at most once. The hub holds it and empties it when the
// correction-learning runtime is cancelled; correction learning decides and confirms through it.
struct CorrectionLearningPolicy {
    struct ProcessedConfirmation {
        CorrectionLearningConfirmationKey key;
        CorrectionPair pair;

        bool operator==(const ProcessedConfirmation&) const = default;
    };
    // An automatic update granted on the evidence at `evidenceRevision`, waiting for its confirm.
    struct AutoUpdateReservation {
        CorrectionPair pair;
        quint64 evidenceRevision = 0;
    };

    QSet<ProcessedConfirmation> processedRequestKeys;
    QHash<CorrectionLearningConfirmationKey, AutoUpdateReservation> reservedAutoUpdateRequests;

    static CorrectionLearningPolicy empty() { return {}; }
};

inline size_t qHash(const CorrectionLearningPolicy::ProcessedConfirmation& processed, size_t seed = 0)
{
    return qHashMulti(seed, processed.key, processed.pair);
}

// The hub treats this record as having no equality: every write notifies.
template <> struct ObservedHasEquality<CorrectionLearningPolicy> : std::false_type { };

} // namespace venkal
