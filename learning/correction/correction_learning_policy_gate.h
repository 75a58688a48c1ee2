#pragma once

#include "app/learning/correction_learning_policy.h"
#include "app/learning/correction_learning_snapshot.h"
#include "app/learning/personal_dictionary_entry.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// What to do with one candidate of one write-back.
struct CorrectionLearningDecision {
    enum class Kind {
        // Confirmed twice before: apply without asking; a reservation waits for the confirm.
        autoUpdate,
        // This candidate of this write-back, or this dictation for this pair, was handled already.
        alreadyHandled,
        // A new pair while the evidence is full: do not ask.
        evidenceFull,
        // Ask; `stage` is the confirmation an answer would bring the pair to.
        prompt,
    };
    Kind kind = Kind::prompt;
    qint64 stage = 0;

    bool operator==(const CorrectionLearningDecision&) const = default;
};

// The gate of the evidence: a candidate of a write-back is confirmed at most once, a dictation
// counts once per pair, and an automatic update records its confirmation only on the evidence
// it was granted on. Works on the hub's policy value in place.
namespace CorrectionLearningPolicyGate {

// Evidence holds at most this many records; new pairs are not recorded beyond it.
inline constexpr qsizetype maxRecords = 2000;
// The dictations kept per record, newest last.
inline constexpr qsizetype maxDictationIDs = 8;

CorrectionLearningDecision decision(CorrectionLearningPolicy& policy, const CorrectionPair& pair,
    const CorrectionLearningConfirmationKey& requestKey, const CorrectionLearningSnapshot& snapshot);
// The new snapshot, or `snapshot` itself (same revision) when nothing was recorded.
CorrectionLearningSnapshot confirm(CorrectionLearningPolicy& policy, const CorrectionPair& pair, const QUuid& entryID,
    const CorrectionLearningConfirmationKey& requestKey, const std::optional<QString>& appIdentifier,
    const QDateTime& now, const CorrectionLearningSnapshot& snapshot);
// Lets the confirmations these records account for be given again (after an undo).
void forgetConfirmations(CorrectionLearningPolicy& policy, const QList<CorrectionLearningRecord>& records);
void forgetAllConfirmations(CorrectionLearningPolicy& policy, const QSet<CorrectionPair>& pairs);

} // namespace CorrectionLearningPolicyGate

namespace CorrectionLearningEvidence {
// Some record has the normalized preferred text, an observed text of the same term key, and
// the dictation among its confirmations.
bool containsConfirmation(const CorrectionLearningSnapshot& snapshot, const QString& observed,
    const QString& preferred, const QUuid& dictationID);
} // namespace CorrectionLearningEvidence

namespace CorrectionLearningEvidenceCompatibility {
// Whether the record still describes this learned entry.
bool isCompatible(const CorrectionLearningRecord& record, const PersonalDictionaryEntry& entry);
} // namespace CorrectionLearningEvidenceCompatibility

} // namespace venkal
