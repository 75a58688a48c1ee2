#pragma once

#include "app/learning/correction_learning_snapshot.h"
#include "app/learning/personal_dictionary_entry.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <optional>

namespace venkal {

// What one committed single-candidate change did, kept for its 10-second undo offer.
struct DictionaryLearningMutationReceipt {
    QUuid id;
    QUuid entryID;
    // Absent when the commit created the entry or the record.
    std::optional<PersonalDictionaryEntry> beforeEntry;
    std::optional<CorrectionLearningRecord> beforeEvidenceRecord;
    std::optional<CorrectionLearningRecord> resultingEvidenceRecord;
    // Records of the entry that the commit dropped because they no longer matched it.
    QList<CorrectionLearningRecord> removedEvidenceRecords;
    PersonalDictionaryEntry resultingEntry;
    quint64 resultingRevision = 0;
    QDateTime expiresAt;

    bool operator==(const DictionaryLearningMutationReceipt&) const = default;
};

// The undo offer for one settlement that may have changed several entries at once.
struct DictionaryLearningSettlementReceipt {
    QList<PersonalDictionaryEntry> beforeEntries;
    CorrectionLearningSnapshot beforeEvidence;
    QList<PersonalDictionaryEntry> afterEntries;
    quint64 afterRevision = 0;
    QDateTime expiresAt;

    bool operator==(const DictionaryLearningSettlementReceipt&) const = default;
};

struct DictionaryLearningUndoResult {
    enum class Kind {
        restored,
        // The dictionary or the evidence no longer is what the receipt left behind.
        stale,
        expired,
    };
    Kind kind = Kind::stale;
    // Set for `restored`: what the caller installs and saves.
    QList<PersonalDictionaryEntry> entries;
    CorrectionLearningSnapshot evidence;
};

namespace DictionaryLearningUndoPolicy {
// The undo window of a receipt.
inline constexpr qint64 windowSeconds = 10;
// Undoes one committed change while its window is open (at `expiresAt` itself still) and
// nothing changed the entry or the evidence since. Computes only.
DictionaryLearningUndoResult undo(const DictionaryLearningMutationReceipt& receipt,
    const QList<PersonalDictionaryEntry>& currentEntries, const CorrectionLearningSnapshot& currentEvidence,
    const QDateTime& now);
} // namespace DictionaryLearningUndoPolicy

} // namespace venkal
