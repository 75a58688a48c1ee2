#include "learning/correction/correction_learning_local_mutation_coordinator.h"

#include "app/hub/scoped_user_data_reload.h"
#include "app/learning/correction_pair.h"
#include "app/learning/personal_dictionary_store.h"
#include "learning/correction/correction_learning_policy_gate.h"
#include "learning/correction/correction_learning_store.h"
#include "platform/system/files/user_defaults.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace venkal {

namespace {

bool isLocallyLearnedEntry(const PersonalDictionaryEntry& entry)
{
    return entry.source == PersonalDictionaryEntrySource::correctionMemory;
}

bool hasAliasWithKey(const PersonalDictionaryEntry& entry, const QString& key)
{
    return std::any_of(entry.aliases.cbegin(), entry.aliases.cend(),
        [&](const QString& alias) { return PersonalDictionaryEntry::termKey(alias) == key; });
}

const PersonalDictionaryEntry* findLocalMutationEntry(const QList<PersonalDictionaryEntry>& entries, const QUuid& id)
{
    const auto found = std::find_if(
        entries.cbegin(), entries.cend(), [&](const PersonalDictionaryEntry& entry) { return entry.id == id; });
    return found == entries.cend() ? nullptr : &*found;
}

const CorrectionLearningRecord* findRecord(
    const QList<CorrectionLearningRecord>& records, const QUuid& entryID, const CorrectionPair& pair)
{
    const auto found = std::find_if(records.cbegin(), records.cend(),
        [&](const CorrectionLearningRecord& record) { return record.entryID == entryID && record.pair == pair; });
    return found == records.cend() ? nullptr : &*found;
}

// The observed text first, then the entry's aliases; each trimmed, blanks and repeated term
// keys left out (the first occurrence wins).
QStringList observedFirst(const QString& observed, const QStringList& aliases)
{
    QStringList result;
    QSet<QString> keys;
    for (const QString& alias : QStringList { observed } + aliases) {
        const QString trimmed = alias.trimmed();
        const QString key = PersonalDictionaryEntry::termKey(trimmed);
        if (trimmed.isEmpty() || keys.contains(key))
            continue;
        keys.insert(key);
        result.append(trimmed);
    }
    return result;
}

} // namespace

CorrectionLearningLocalMutationCoordinator::CorrectionLearningLocalMutationCoordinator(
    PersonalDictionaryStore& dictionaryStore, CorrectionLearningStore& evidenceStore)
    : m_storage {
        [&dictionaryStore](const QList<PersonalDictionaryEntry>& entries) {
            return dictionaryStore.saveReportingFailure(entries);
        },
        [&evidenceStore](const CorrectionLearningSnapshot& snapshot) { return bool(evidenceStore.save(snapshot)); },
        [&dictionaryStore] { return dictionaryStore.load(); },
        [&evidenceStore] { return evidenceStore.load(); },
        // One change a kill keeps whole or not at all: the dictionary kept alone holds a promoted
        // entry under a new id while the evidence still names the old one.
        [&dictionaryStore, &evidenceStore](const std::function<void()>& saves) {
            UserDefaults::OneChange dictionary(*dictionaryStore.storage().defaults());
            UserDefaults::OneChange evidence(*evidenceStore.storage().defaults());
            saves();
        },
    }
{
}

CorrectionLearningLocalMutationCoordinator::CorrectionLearningLocalMutationCoordinator(Storage storage)
    : m_storage(std::move(storage))
{
}

QList<PersonalDictionaryEntry> CorrectionLearningLocalMutationCoordinator::sorted(
    const QList<PersonalDictionaryEntry>& entries)
{
    return scoped_user_data_reload::sortedPersonalDictionaryEntries(entries);
}

CorrectionLearningUnknownOutcome CorrectionLearningLocalMutationCoordinator::readBack() const
{
    return { m_storage.loadDictionary(), m_storage.loadEvidence() };
}

CorrectionLearningLocalMutationCoordinator::SaveOutcome CorrectionLearningLocalMutationCoordinator::guardedSave(
    const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence,
    const QList<PersonalDictionaryEntry>& previousEntries)
{
    SaveOutcome outcome = SaveOutcome::failed;
    const auto saves = [&] {
        if (!m_storage.saveDictionary(entries))
            return;
        if (m_storage.saveEvidence(evidence)) {
            outcome = SaveOutcome::saved;
            return;
        }
        // A failed evidence save wrote nothing: putting the previous dictionary back restores both.
        outcome = m_storage.saveDictionary(previousEntries) ? SaveOutcome::failed : SaveOutcome::unknown;
    };
    if (m_storage.asOneChange)
        m_storage.asOneChange(saves);
    else
        saves();
    return outcome;
}

CorrectionLearningPromotionCommit CorrectionLearningLocalMutationCoordinator::saveTogether(
    const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence,
    const QList<PersonalDictionaryEntry>& previousEntries)
{
    if (auto unsaved = unsavedResult<CorrectionLearningPromotionCommit>(guardedSave(entries, evidence, previousEntries)))
        return *unsaved;
    return CorrectionLearningPromotionCommitted { entries, evidence };
}

CorrectionLearningLocalMutationResult CorrectionLearningLocalMutationCoordinator::commit(
    const CorrectionCandidate& candidate, const CorrectionLearningConfirmationKey& requestKey,
    const std::optional<QString>& appIdentifier, const QDateTime& now,
    const QList<PersonalDictionaryEntry>& currentEntries, const CorrectionLearningSnapshot& currentEvidence,
    CorrectionLearningPolicy& policy, const EarnedPromotion& earnedPromotion)
{
    const CorrectionPair pair(candidate.observed, candidate.preferred);
    if (pair.observed.isEmpty() || pair.preferred.isEmpty() || pair.observed == pair.preferred)
        return CorrectionLearningRejected {};
    const QString observedKey = PersonalDictionaryEntry::termKey(pair.observed);
    const QString preferredKey = PersonalDictionaryEntry::termKey(pair.preferred);

    const PersonalDictionaryEntry* protectedMatch = nullptr;
    if (candidate.kind == CorrectionCandidateKind::contextualCorrection) {
        for (const PersonalDictionaryEntry& entry : currentEntries) {
            if (isLocallyLearnedEntry(entry) && entry.applicationMode == PersonalDictionaryApplicationMode::protectedTerm
                && PersonalDictionaryEntry::termKey(entry.preferred) == preferredKey
                && hasAliasWithKey(entry, observedKey)) {
                protectedMatch = &entry;
                break;
            }
        }
    }
    const PersonalDictionaryApplicationMode mode
        = candidate.kind == CorrectionCandidateKind::contextualCorrection && !protectedMatch
        ? PersonalDictionaryApplicationMode::contextualCandidate
        : PersonalDictionaryApplicationMode::protectedTerm;
    const PersonalDictionaryEntry* base = protectedMatch;
    if (!base) {
        for (const PersonalDictionaryEntry& entry : currentEntries) {
            if (isLocallyLearnedEntry(entry) && entry.applicationMode == mode
                && PersonalDictionaryEntry::termKey(entry.preferred) == preferredKey) {
                base = &entry;
                break;
            }
        }
    }
    const PersonalDictionaryEntry incoming = PersonalDictionaryEntry::make(base ? base->id : QUuid::createUuid(),
        pair.preferred, QStringList { pair.observed }, base ? base->domain : QString(),
        PersonalDictionaryEntrySource::correctionMemory, mode, base ? base->usageCount + 1 : 1, now);

    const PersonalDictionaryMergeResult merged = PersonalDictionaryMergePolicy::upsert(incoming, currentEntries);
    if (merged.disposition.kind == PersonalDictionaryMergeDispositionKind::conflict && merged.disposition.conflict)
        return *merged.disposition.conflict;
    if (merged.disposition.kind != PersonalDictionaryMergeDispositionKind::inserted
        && merged.disposition.kind != PersonalDictionaryMergeDispositionKind::updated)
        return CorrectionLearningRejected {};
    if (!merged.resolvedEntry)
        return CorrectionLearningRejected {};
    const QUuid resolvedID = merged.resolvedEntry->id;

    const PersonalDictionaryEntry* beforeEntry = findLocalMutationEntry(currentEntries, resolvedID);
    const CorrectionLearningRecord* beforeRecord = findRecord(currentEvidence.records, resolvedID, pair);
    const std::optional<PersonalDictionaryEntry> beforeEntryValue
        = beforeEntry ? std::optional(*beforeEntry) : std::nullopt;
    const std::optional<CorrectionLearningRecord> beforeRecordValue
        = beforeRecord ? std::optional(*beforeRecord) : std::nullopt;

    if (currentEvidence.revision == std::numeric_limits<quint64>::max())
        return CorrectionLearningRejected {};
    CorrectionLearningSnapshot confirmed = CorrectionLearningPolicyGate::confirm(
        policy, pair, resolvedID, requestKey, appIdentifier, now, currentEvidence);
    if (confirmed.revision != currentEvidence.revision + 1)
        return CorrectionLearningRejected {};
    const CorrectionLearningRecord* resultingRecord = findRecord(confirmed.records, resolvedID, pair);
    if (!resultingRecord)
        return CorrectionLearningRejected {};
    const CorrectionLearningRecord resultingRecordValue = *resultingRecord;

    QList<PersonalDictionaryEntry> withObservedFirst = merged.entries;
    for (PersonalDictionaryEntry& entry : withObservedFirst) {
        if (entry.id != resolvedID)
            continue;
        entry = PersonalDictionaryEntry::make(entry.id, entry.preferred, observedFirst(pair.observed, entry.aliases),
            entry.domain, entry.source, entry.applicationMode, entry.usageCount, entry.lastUsedAt);
    }
    const QList<PersonalDictionaryEntry> sortedEntries = sorted(withObservedFirst);
    const PersonalDictionaryEntry* resultingEntry = findLocalMutationEntry(sortedEntries, resolvedID);
    if (!resultingEntry)
        return CorrectionLearningRejected {};

    CorrectionLearningSnapshot cleaned { {}, confirmed.revision };
    QList<CorrectionLearningRecord> removed;
    for (const CorrectionLearningRecord& record : confirmed.records) {
        if (record.entryID == resolvedID && !(record.pair == pair)
            && !CorrectionLearningEvidenceCompatibility::isCompatible(record, *resultingEntry))
            removed.append(record);
        else
            cleaned.records.append(record);
    }

    QList<PersonalDictionaryEntry> savedEntries = sortedEntries;
    CorrectionLearningSnapshot savedEvidence = cleaned;
    const std::optional<DictionaryPromotionChange> promotion
        = earnedPromotion ? earnedPromotion(sortedEntries, cleaned) : std::nullopt;
    if (promotion) {
        savedEntries = sorted(promotion->entries);
        savedEvidence = promotion->evidence;
    }
    if (auto unsaved = unsavedResult<CorrectionLearningLocalMutationResult>(
            guardedSave(savedEntries, savedEvidence, currentEntries)))
        return *unsaved;

    DictionaryLearningMutationReceipt receipt;
    receipt.id = QUuid::createUuid();
    receipt.entryID = resolvedID;
    receipt.beforeEntry = beforeEntryValue;
    receipt.beforeEvidenceRecord = beforeRecordValue;
    receipt.resultingEvidenceRecord = resultingRecordValue;
    receipt.removedEvidenceRecords = removed;
    receipt.resultingEntry = *resultingEntry;
    receipt.resultingRevision = confirmed.revision;
    receipt.expiresAt = now.addSecs(undoWindowSeconds);

    if (!removed.isEmpty()) {
        QSet<CorrectionPair> pairs;
        for (const CorrectionLearningRecord& record : removed)
            pairs.insert(record.pair);
        CorrectionLearningPolicyGate::forgetAllConfirmations(policy, pairs);
    }
    return CorrectionLearningCommittedMutation { savedEntries, savedEvidence, receipt, promotion.has_value() };
}

CorrectionLearningDictionaryEditResult CorrectionLearningLocalMutationCoordinator::editDictionaryEntry(
    const PersonalDictionaryEntry& edited, const QList<PersonalDictionaryEntry>& currentEntries,
    const CorrectionLearningSnapshot& currentEvidence)
{
    const PersonalDictionaryMergeResult merged = PersonalDictionaryMergePolicy::upsert(edited, currentEntries);
    if (merged.disposition.kind == PersonalDictionaryMergeDispositionKind::conflict && merged.disposition.conflict)
        return *merged.disposition.conflict;
    if ((merged.disposition.kind != PersonalDictionaryMergeDispositionKind::inserted
            && merged.disposition.kind != PersonalDictionaryMergeDispositionKind::updated)
        || !merged.resolvedEntry)
        return CorrectionLearningRejected {};
    const PersonalDictionaryEntry resolved = *merged.resolvedEntry;

    QSet<QUuid> dropped;
    for (const PersonalDictionaryEntry& entry : currentEntries) {
        if (isLocallyLearnedEntry(entry) && (entry.id == edited.id || !findLocalMutationEntry(merged.entries, entry.id)))
            dropped.insert(entry.id);
    }
    if (isLocallyLearnedEntry(edited))
        dropped.insert(resolved.id);

    CorrectionLearningSnapshot evidence = currentEvidence;
    if (!dropped.isEmpty()) {
        if (currentEvidence.revision == std::numeric_limits<quint64>::max())
            return CorrectionLearningFailed {};
        evidence.records.clear();
        for (const CorrectionLearningRecord& record : currentEvidence.records) {
            if (!dropped.contains(record.entryID))
                evidence.records.append(record);
        }
        evidence.revision = currentEvidence.revision + 1;
    }
    const QList<PersonalDictionaryEntry> sortedEntries = sorted(merged.entries);
    if (auto unsaved = unsavedResult<CorrectionLearningDictionaryEditResult>(
            guardedSave(sortedEntries, evidence, currentEntries)))
        return *unsaved;
    return CorrectionLearningEditedEntry { sortedEntries, evidence, resolved };
}

CorrectionLearningPromotionCommit CorrectionLearningLocalMutationCoordinator::applyPromotionChange(
    const DictionaryPromotionChange& change, const QList<PersonalDictionaryEntry>& currentEntries)
{
    return saveTogether(sorted(change.entries), change.evidence, currentEntries);
}

QList<CorrectionLearningRecord> CorrectionLearningLocalMutationCoordinator::withdrawnConfirmations(
    const QList<CorrectionLearningRecord>& committed, const QList<CorrectionLearningRecord>& restored)
{
    QList<CorrectionLearningRecord> withdrawn;
    for (const CorrectionLearningRecord& record : committed) {
        const CorrectionLearningRecord* counterpart = findRecord(restored, record.entryID, record.pair);
        QSet<QUuid> kept;
        if (counterpart && counterpart->confirmedDictationIDs) {
            for (const QUuid& id : *counterpart->confirmedDictationIDs)
                kept.insert(id);
        }
        QList<QUuid> taken;
        for (const QUuid& id : record.confirmedDictationIDs.value_or(QList<QUuid>()))
            if (!kept.contains(id))
                taken.append(id);
        if (taken.isEmpty())
            continue;
        CorrectionLearningRecord copy = record;
        copy.confirmedDictationIDs = std::move(taken);
        withdrawn.append(std::move(copy));
    }
    return withdrawn;
}

} // namespace venkal
