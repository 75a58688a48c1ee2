#include "learning/correction_learning_auto_update_eligibility.h"

#include <algorithm>

namespace venkal {

bool CorrectionLearningAutoUpdateEligibility::canApply(const CorrectionCandidate& candidate,
    const CorrectionLearningRecord& evidenceRecord, const QList<PersonalDictionaryEntry>& entries)
{
    const CorrectionPair pair(candidate.observed, candidate.preferred);
    if (evidenceRecord.pair != pair)
        return false;
    if (evidenceRecord.confirmationCount < minimumConfirmations)
        return false;
    // Identifiers are unique after the dictionary's merge; should a duplicate slip through,
    // only the first one is looked at.
    const auto entry = std::find_if(entries.cbegin(), entries.cend(),
        [&](const PersonalDictionaryEntry& candidateEntry) { return candidateEntry.id == evidenceRecord.entryID; });
    if (entry == entries.cend())
        return false;
    if (entry->source != PersonalDictionaryEntrySource::correctionMemory)
        return false;
    if (entry->preferred.normalized(QString::NormalizationForm_C) != pair.preferred)
        return false;
    switch (candidate.kind) {
    case CorrectionCandidateKind::orthographicPreference:
        return entry->applicationMode == PersonalDictionaryApplicationMode::protectedTerm;
    case CorrectionCandidateKind::contextualCorrection:
        return std::any_of(entry->aliases.cbegin(), entry->aliases.cend(),
            [&](const QString& alias) { return canonicalCorrectionText(alias) == pair.observed; });
    }
    return false;
}

}  // namespace venkal
