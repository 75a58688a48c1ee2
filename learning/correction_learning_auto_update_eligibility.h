#pragma once

#include "app/learning/correction_candidate.h"
#include "app/learning/correction_learning_record.h"
#include "app/learning/personal_dictionary_entry.h"

#include <QList>

namespace venkal {

// Whether a newly observed correction may update a learned dictionary entry without asking.
class CorrectionLearningAutoUpdateEligibility {
public:
    // True only when the evidence belongs to the candidate's pair, the pair was confirmed at
    // least twice, and the entry it fed was learned (never added by hand) with the same
    // preferred spelling and a form that the candidate's kind may change.
    static bool canApply(const CorrectionCandidate& candidate, const CorrectionLearningRecord& evidenceRecord,
        const QList<PersonalDictionaryEntry>& entries);

    static constexpr int minimumConfirmations = 2;
};

}  // namespace venkal
