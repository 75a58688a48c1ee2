#include "learning/correction/dictionary_learning_undo_policy.h"

#include <algorithm>
#include <limits>

namespace venkal::DictionaryLearningUndoPolicy {

DictionaryLearningUndoResult undo(const DictionaryLearningMutationReceipt& receipt,
    const QList<PersonalDictionaryEntry>& currentEntries, const CorrectionLearningSnapshot& currentEvidence,
    const QDateTime& now)
{
    using Kind = DictionaryLearningUndoResult::Kind;
    if (now > receipt.expiresAt)
        return { Kind::expired };
    // A revision at its end could not mark the undo as a change of its own.
    if (currentEvidence.revision != receipt.resultingRevision
        || currentEvidence.revision == std::numeric_limits<quint64>::max())
        return { Kind::stale };
    const auto entry = std::find_if(currentEntries.cbegin(), currentEntries.cend(),
        [&](const PersonalDictionaryEntry& candidate) { return candidate.id == receipt.entryID; });
    if (entry == currentEntries.cend() || !(*entry == receipt.resultingEntry))
        return { Kind::stale };
    if (!receipt.resultingEvidenceRecord)
        return { Kind::stale };
    const CorrectionLearningRecord& resulting = *receipt.resultingEvidenceRecord;
    if (std::count(currentEvidence.records.cbegin(), currentEvidence.records.cend(), resulting) != 1)
        return { Kind::stale };
    for (const CorrectionLearningRecord& removed : receipt.removedEvidenceRecords) {
        const bool back = std::any_of(currentEvidence.records.cbegin(), currentEvidence.records.cend(),
            [&](const CorrectionLearningRecord& record) { return record.pair == removed.pair; });
        if (back)
            return { Kind::stale };
    }

    QList<PersonalDictionaryEntry> entries;
    for (const PersonalDictionaryEntry& current : currentEntries) {
        if (current.id != receipt.entryID)
            entries.append(current);
        else if (receipt.beforeEntry)
            entries.append(*receipt.beforeEntry);
    }
    CorrectionLearningSnapshot evidence;
    for (const CorrectionLearningRecord& record : currentEvidence.records) {
        if (!(record == resulting))
            evidence.records.append(record);
        else if (receipt.beforeEvidenceRecord)
            evidence.records.append(*receipt.beforeEvidenceRecord);
    }
    evidence.records.append(receipt.removedEvidenceRecords);
    evidence.revision = currentEvidence.revision + 1;
    return { Kind::restored, entries, evidence };
}

} // namespace venkal::DictionaryLearningUndoPolicy
