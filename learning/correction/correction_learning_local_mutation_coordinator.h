#pragma once

#include "app/learning/correction_candidate.h"
#include "app/learning/correction_learning_policy.h"
#include "app/learning/correction_learning_record.h"
#include "app/learning/correction_learning_snapshot.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/learning/personal_dictionary_merge_policy.h"
#include "learning/correction/dictionary_learning_undo_policy.h"
#include "learning/dictionary/dictionary_promotion_policy.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>
#include <variant>

namespace venkal {

class CorrectionLearningStore;
class PersonalDictionaryStore;

struct CorrectionLearningCommittedMutation {
    // The complete new dictionary, in dictionary order.
    QList<PersonalDictionaryEntry> entries;
    CorrectionLearningSnapshot evidence;
    // The commit's own change, before any promotion it earned.
    DictionaryLearningMutationReceipt receipt;
    // The promotion the commit earned went into the same save.
    bool promoted = false;

    bool operator==(const CorrectionLearningCommittedMutation&) const = default;
};

// What the stores hold after a save went wrong half-way: the caller installs it and marks the
// local result uncertain.
struct CorrectionLearningUnknownOutcome {
    QList<PersonalDictionaryEntry> entries;
    CorrectionLearningSnapshot evidence;

    bool operator==(const CorrectionLearningUnknownOutcome&) const = default;
};

// Nothing to commit (invalid pair or entry, confirmation not recorded); nothing was written.
struct CorrectionLearningRejected {
    bool operator==(const CorrectionLearningRejected&) const = default;
};
// A save failed and the previous state stands; nothing changed.
struct CorrectionLearningFailed {
    bool operator==(const CorrectionLearningFailed&) const = default;
};

using CorrectionLearningLocalMutationResult = std::variant<CorrectionLearningCommittedMutation,
    PersonalDictionaryMergeConflict, CorrectionLearningUnknownOutcome, CorrectionLearningRejected,
    CorrectionLearningFailed>;

struct CorrectionLearningEditedEntry {
    QList<PersonalDictionaryEntry> entries;
    CorrectionLearningSnapshot evidence;
    PersonalDictionaryEntry resolvedEntry;

    bool operator==(const CorrectionLearningEditedEntry&) const = default;
};

using CorrectionLearningDictionaryEditResult = std::variant<CorrectionLearningEditedEntry,
    PersonalDictionaryMergeConflict, CorrectionLearningUnknownOutcome, CorrectionLearningRejected,
    CorrectionLearningFailed>;

struct CorrectionLearningPromotionCommitted {
    QList<PersonalDictionaryEntry> entries;
    CorrectionLearningSnapshot evidence;

    bool operator==(const CorrectionLearningPromotionCommitted&) const = default;
};

using CorrectionLearningPromotionCommit
    = std::variant<CorrectionLearningPromotionCommitted, CorrectionLearningUnknownOutcome, CorrectionLearningFailed>;

// The one place where correction learning writes the personal dictionary: the dictionary and
// the evidence are saved together (dictionary first; when the evidence cannot follow, the
// previous dictionary is written back) and every result carries complete lists. Keeps nothing
// between calls but its storage. GUI thread.
class CorrectionLearningLocalMutationCoordinator {
public:
    // The four storage functions. The load functions report what the stores really hold
    // after a save went wrong; an unreadable store gives its empty snapshot.
    struct Storage {
        std::function<bool(const QList<PersonalDictionaryEntry>&)> saveDictionary;
        // False when nothing was written.
        std::function<bool(const CorrectionLearningSnapshot&)> saveEvidence;
        std::function<QList<PersonalDictionaryEntry>()> loadDictionary;
        std::function<CorrectionLearningSnapshot()> loadEvidence;
        // Runs the saves of one guarded save as one change of the storage, so that no write of
        // it holds the dictionary's save without the evidence's; none runs them as they come.
        std::function<void(const std::function<void()>& saves)> asOneChange;
    };

    // Holds the two stores for its lifetime.
    CorrectionLearningLocalMutationCoordinator(PersonalDictionaryStore& dictionaryStore, CorrectionLearningStore& evidenceStore);
    explicit CorrectionLearningLocalMutationCoordinator(Storage storage);

    // The promotion a commit's result earns, if any: it is saved with the commit as one change,
    // so that no kill can leave the confirmation stored without the promotion it earned.
    using EarnedPromotion = std::function<std::optional<DictionaryPromotionChange>(
        const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence)>;

    CorrectionLearningLocalMutationResult commit(const CorrectionCandidate& candidate,
        const CorrectionLearningConfirmationKey& requestKey, const std::optional<QString>& appIdentifier,
        const QDateTime& now, const QList<PersonalDictionaryEntry>& currentEntries,
        const CorrectionLearningSnapshot& currentEvidence, CorrectionLearningPolicy& policy,
        const EarnedPromotion& earnedPromotion = {});

    // An entry edited in the dictionary manager; a learned entry's evidence is dropped.
    CorrectionLearningDictionaryEditResult editDictionaryEntry(const PersonalDictionaryEntry& edited,
        const QList<PersonalDictionaryEntry>& currentEntries, const CorrectionLearningSnapshot& currentEvidence);

    CorrectionLearningPromotionCommit applyPromotionChange(
        const DictionaryPromotionChange& change, const QList<PersonalDictionaryEntry>& currentEntries);

    // Removals, resets and undos: saves `entries` (already in dictionary order) and `evidence`
    // under the same guard.
    CorrectionLearningPromotionCommit saveTogether(const QList<PersonalDictionaryEntry>& entries,
        const CorrectionLearningSnapshot& evidence, const QList<PersonalDictionaryEntry>& previousEntries);

    // The confirmations an undo takes back: for each committed record, in order, a copy that
    // keeps only the confirmed dictations its restored counterpart (same entry, equal pair)
    // lacks; records left with none are omitted.
    static QList<CorrectionLearningRecord> withdrawnConfirmations(
        const QList<CorrectionLearningRecord>& committed, const QList<CorrectionLearningRecord>& restored);

    // Dictionary order: manual entries before learned ones, each group by preferred spelling
    // compared case-insensitively in the current locale; equal ones keep their order.
    static QList<PersonalDictionaryEntry> sorted(const QList<PersonalDictionaryEntry>& entries);

    static constexpr qint64 undoWindowSeconds = 10;

private:
    enum class SaveOutcome { saved, failed, unknown };
    SaveOutcome guardedSave(const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence,
        const QList<PersonalDictionaryEntry>& previousEntries);
    CorrectionLearningUnknownOutcome readBack() const;
    // The result of a save that did not go through; none when it did.
    template <class Result> std::optional<Result> unsavedResult(SaveOutcome outcome) const
    {
        if (outcome == SaveOutcome::failed)
            return Result(CorrectionLearningFailed {});
        if (outcome == SaveOutcome::unknown)
            return Result(readBack());
        return std::nullopt;
    }

    Storage m_storage;
};

} // namespace venkal
