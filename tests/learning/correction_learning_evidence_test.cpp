#include "learning/correction/correction_learning_policy_gate.h"
#include "learning/correction/correction_learning_store.h"
#include "learning/correction/dictionary_learning_undo_policy.h"
#include "platform/linux/json_user_defaults.h"
#include "tests/support/files/defaults_killed_after_an_action.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace venkal {
namespace {

using EvidenceDecisionKind = CorrectionLearningDecision::Kind;

const QDateTime kEvidenceNow(QDate(2026, 12, 18), QTime(12, 0), QTimeZone::utc());
const QUuid kEvidenceEntry = QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
const CorrectionPair kEvidencePair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"));

CorrectionLearningConfirmationKey evidenceKey(const QUuid& dictation, int candidate = 0, quint64 generation = 1)
{
    return { { dictation, generation }, candidate };
}

CorrectionLearningRecord evidenceRecord(const CorrectionPair& pair, qint64 count, QList<QUuid> dictations, QUuid entry = kEvidenceEntry)
{
    return { entry, pair, count, kEvidenceNow, std::nullopt, dictations };
}

CorrectionLearningSnapshot filledEvidence(qsizetype records)
{
    CorrectionLearningSnapshot snapshot;
    for (qsizetype index = 0; index < records; ++index)
        snapshot.records.append(evidenceRecord(CorrectionPair(QStringLiteral("o%1").arg(index), QStringLiteral("P%1").arg(index)), 1,
            { QUuid::createUuid() }, QUuid::createUuid()));
    return snapshot;
}

// ---- The store, over real user defaults in the test's XDG config folder

class CorrectionLearningStoreTest : public ::testing::Test {
protected:
    CorrectionLearningStoreTest() { store.storage().setNamespace(QStringLiteral("acct"), std::nullopt, false); }
    QString scopedKey() const { return CorrectionLearningStore::storageKey() + QStringLiteral(".session.acct"); }
    QStringList asideKeys() const { return defaults->keys().filter(QStringLiteral(".corrupt-")); }

    std::shared_ptr<JsonUserDefaults> defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("com.venkal.evidence-test"),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), std::chrono::milliseconds(0));
    CorrectionLearningStore store { defaults };
};

TEST_F(CorrectionLearningStoreTest, TheSnapshotRoundTripsUnderTheAccountsKey)
{
    EXPECT_EQ(store.load(), CorrectionLearningSnapshot::empty());
    CorrectionLearningSnapshot snapshot;
    snapshot.revision = 7;
    snapshot.records.append(evidenceRecord(kEvidencePair, 3, { QUuid::createUuid(), QUuid::createUuid() }));
    // Without the optional keys, written back without them.
    snapshot.records.append({ QUuid::createUuid(), CorrectionPair(QStringLiteral("teh"), QStringLiteral("the")), 1, kEvidenceNow,
        std::nullopt, std::nullopt });
    snapshot.records[0].lastConfirmedAppIdentifier = QStringLiteral("org.example.mail");
    ASSERT_TRUE(store.save(snapshot));
    const QByteArray bytes = defaults->object(scopedKey()).toByteArray();
    EXPECT_EQ(bytes.count("confirmedDictationIDs"), 1);
    EXPECT_EQ(bytes.count("lastConfirmedAppIdentifier"), 1);
    EXPECT_EQ(store.load(), snapshot);
}

// The evidence saved with a confirmation, and emptied as the person resets it, is so at the next
// start though the domain's writer never got to it (a kill right after).
TEST(CorrectionLearningStoreAcrossAKill, ASavedSnapshotIsThereAtTheNextStart)
{
    CorrectionLearningSnapshot confirmed;
    confirmed.revision = 4;
    confirmed.records.append(evidenceRecord(kEvidencePair, 2, { QUuid::createUuid() }));
    const CorrectionLearningSnapshot reset { {}, confirmed.revision + 1 };
    for (const auto& [name, earlier, saved] : { std::tuple { "a confirmation", CorrectionLearningSnapshot::empty(), confirmed },
             std::tuple { "the evidence reset", confirmed, reset } }) {
        SCOPED_TRACE(name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        {
            const auto written = std::make_shared<JsonUserDefaults>(QStringLiteral("com.example.killed"), folder.path());
            ASSERT_TRUE(CorrectionLearningStore(written).save(earlier));
            written->synchronize();
        }
        const testing::DefaultsKilledAfterAnAction domain(folder.path());
        ASSERT_TRUE(CorrectionLearningStore(domain.killed).save(saved));
        EXPECT_EQ(CorrectionLearningStore(domain.next()).load(), saved) << "the evidence the window showed saved is not after the kill";
    }
}

TEST_F(CorrectionLearningStoreTest, TheCapIsTwoThousandRecordsAndAnOverfullSaveWritesNothing)
{
    ASSERT_TRUE(store.save(filledEvidence(2000)));
    const QByteArray kept = defaults->object(scopedKey()).toByteArray();
    const auto refused = store.save(filledEvidence(2001));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), CorrectionLearningStoreError::capacityExceeded);
    EXPECT_EQ(defaults->object(scopedKey()).toByteArray(), kept);
}

TEST_F(CorrectionLearningStoreTest, RecordsThatDecodeSurviveADamagedOneAndTheOriginalIsKeptAside)
{
    const QByteArray damaged = R"({"revision":4,"records":[
        {"entryID":"11111111-1111-1111-1111-111111111111","pair":{"observed":"a","preferred":"A"},"confirmationCount":2,"lastConfirmedAt":1},
        {"entryID":"not-a-uuid","pair":{"observed":"b","preferred":"B"},"confirmationCount":1,"lastConfirmedAt":1},
        {"entryID":"11111111-1111-1111-1111-111111111111","pair":{"observed":"c"},"confirmationCount":1,"lastConfirmedAt":1}]})";
    defaults->set(scopedKey(), damaged);
    const CorrectionLearningSnapshot loaded = store.load();
    EXPECT_EQ(loaded.revision, 4u);
    ASSERT_EQ(loaded.records.size(), 1);
    EXPECT_EQ(loaded.records.first().pair.observed, QStringLiteral("a"));
    ASSERT_EQ(asideKeys().size(), 1);
    EXPECT_EQ(defaults->object(asideKeys().first()).toByteArray(), damaged);
    store.load();
    EXPECT_EQ(asideKeys().size(), 1);

    // A value that is no snapshot at all reads as empty, after its copy.
    defaults->set(scopedKey(), QByteArray("{\"records\":[]}"));
    EXPECT_EQ(store.load(), CorrectionLearningSnapshot::empty());
    EXPECT_EQ(asideKeys().size(), 2);
}

// ---- The gate

TEST(CorrectionLearningPolicyGate, OneCandidateAndOneDictationCountOnce)
{
    CorrectionLearningPolicy policy;
    const QUuid dictation = QUuid::createUuid();
    CorrectionLearningSnapshot evidence;
    EXPECT_EQ(CorrectionLearningPolicyGate::decision(policy, kEvidencePair, evidenceKey(dictation), evidence),
        (CorrectionLearningDecision { EvidenceDecisionKind::prompt, 1 }));
    evidence = CorrectionLearningPolicyGate::confirm(policy, kEvidencePair, kEvidenceEntry, evidenceKey(dictation), std::nullopt, kEvidenceNow, evidence);
    ASSERT_EQ(evidence.revision, 1u);
    EXPECT_EQ(evidence.records, (QList<CorrectionLearningRecord> { evidenceRecord(kEvidencePair, 1, { dictation }) }));

    struct Case {
        const char* name;
        CorrectionLearningConfirmationKey key;
    };
    // The same candidate again, and a second candidate of the same dictation with the same pair.
    for (const Case& again : { Case { "same key twice", evidenceKey(dictation) }, Case { "two candidates of one dictation", evidenceKey(dictation, 1) },
             Case { "a later generation of the dictation", evidenceKey(dictation, 0, 2) } }) {
        SCOPED_TRACE(again.name);
        const CorrectionLearningSnapshot after
            = CorrectionLearningPolicyGate::confirm(policy, kEvidencePair, kEvidenceEntry, again.key, std::nullopt, kEvidenceNow, evidence);
        EXPECT_EQ(after, evidence);
    }
    EXPECT_EQ(CorrectionLearningPolicyGate::decision(policy, kEvidencePair, evidenceKey(dictation, 3), evidence).kind, EvidenceDecisionKind::alreadyHandled);
    EXPECT_EQ(CorrectionLearningPolicyGate::decision(policy, kEvidencePair, evidenceKey(QUuid::createUuid()), evidence),
        (CorrectionLearningDecision { EvidenceDecisionKind::prompt, 2 }));
}

TEST(CorrectionLearningPolicyGate, TheNinthDictationDropsTheOldestAndStillCounts)
{
    CorrectionLearningPolicy policy;
    QList<QUuid> dictations;
    for (int index = 0; index < 8; ++index)
        dictations.append(QUuid::createUuid());
    CorrectionLearningSnapshot evidence;
    evidence.records.append(evidenceRecord(kEvidencePair, 8, dictations));
    const QUuid ninth = QUuid::createUuid();
    const CorrectionLearningSnapshot after = CorrectionLearningPolicyGate::confirm(
        policy, kEvidencePair, kEvidenceEntry, evidenceKey(ninth), QStringLiteral("org.example.chat"), kEvidenceNow.addSecs(9), evidence);
    const CorrectionLearningRecord& record = after.records.first();
    EXPECT_EQ(record.confirmationCount, 9);
    EXPECT_EQ(record.confirmedDictationIDs->size(), 8);
    EXPECT_EQ(record.confirmedDictationIDs->first(), dictations.at(1));
    EXPECT_EQ(record.confirmedDictationIDs->last(), ninth);
    EXPECT_EQ(record.lastConfirmedAt, kEvidenceNow.addSecs(9));
    EXPECT_EQ(record.lastConfirmedAppIdentifier, QStringLiteral("org.example.chat"));
}

TEST(CorrectionLearningPolicyGate, ConfirmationCountsStopAtTheLargestValue)
{
    CorrectionLearningPolicy policy;
    CorrectionLearningSnapshot evidence;
    evidence.records.append(evidenceRecord(kEvidencePair, std::numeric_limits<qint64>::max(), {}));
    const CorrectionLearningSnapshot after
        = CorrectionLearningPolicyGate::confirm(policy, kEvidencePair, kEvidenceEntry, evidenceKey(QUuid::createUuid()), std::nullopt, kEvidenceNow, evidence);
    EXPECT_EQ(after.records.first().confirmationCount, std::numeric_limits<qint64>::max());
    EXPECT_EQ(after.revision, 1u);
}

TEST(CorrectionLearningPolicyGate, AFullEvidenceTakesNoNewPair)
{
    CorrectionLearningPolicy policy;
    const CorrectionLearningSnapshot full = filledEvidence(2000);
    EXPECT_EQ(CorrectionLearningPolicyGate::decision(policy, kEvidencePair, evidenceKey(QUuid::createUuid()), full).kind, EvidenceDecisionKind::evidenceFull);
    EXPECT_EQ(CorrectionLearningPolicyGate::confirm(policy, kEvidencePair, kEvidenceEntry, evidenceKey(QUuid::createUuid()), std::nullopt, kEvidenceNow, full),
        full);
    EXPECT_EQ(CorrectionLearningPolicyGate::decision(policy, kEvidencePair, evidenceKey(QUuid::createUuid()), filledEvidence(1999)),
        (CorrectionLearningDecision { EvidenceDecisionKind::prompt, 1 }));
}

TEST(CorrectionLearningPolicyGate, AnAutomaticUpdateIsRecordedOnlyOnTheEvidenceItWasGrantedOn)
{
    const QUuid counted = QUuid::createUuid();
    CorrectionLearningSnapshot evidence;
    evidence.revision = 5;
    evidence.records.append(evidenceRecord(kEvidencePair, 2, { counted, QUuid::createUuid() }));

    {
        SCOPED_TRACE("reservation consumed");
        CorrectionLearningPolicy policy;
        EXPECT_EQ(CorrectionLearningPolicyGate::decision(policy, kEvidencePair, evidenceKey(counted), evidence).kind, EvidenceDecisionKind::alreadyHandled);
        const auto key = evidenceKey(QUuid::createUuid());
        EXPECT_EQ(CorrectionLearningPolicyGate::decision(policy, kEvidencePair, key, evidence).kind, EvidenceDecisionKind::autoUpdate);
        EXPECT_EQ(CorrectionLearningPolicyGate::decision(policy, kEvidencePair, key, evidence).kind, EvidenceDecisionKind::alreadyHandled);
        // Another pair under the key records nothing and leaves the reservation.
        const CorrectionPair other(QStringLiteral("x"), QStringLiteral("X"));
        EXPECT_EQ(CorrectionLearningPolicyGate::confirm(policy, other, kEvidenceEntry, key, std::nullopt, kEvidenceNow, evidence), evidence);
        EXPECT_TRUE(policy.reservedAutoUpdateRequests.contains(key));
        const auto after = CorrectionLearningPolicyGate::confirm(policy, kEvidencePair, kEvidenceEntry, key, std::nullopt, kEvidenceNow, evidence);
        EXPECT_EQ(after.revision, 6u);
        EXPECT_EQ(after.records.first().confirmationCount, 3);
        EXPECT_FALSE(policy.reservedAutoUpdateRequests.contains(key));
    }
    {
        SCOPED_TRACE("reservation dropped after the evidence moved");
        CorrectionLearningPolicy policy;
        const auto key = evidenceKey(QUuid::createUuid());
        ASSERT_EQ(CorrectionLearningPolicyGate::decision(policy, kEvidencePair, key, evidence).kind, EvidenceDecisionKind::autoUpdate);
        CorrectionLearningSnapshot moved = evidence;
        ++moved.revision;
        EXPECT_EQ(CorrectionLearningPolicyGate::confirm(policy, kEvidencePair, kEvidenceEntry, key, std::nullopt, kEvidenceNow, moved), moved);
        EXPECT_TRUE(policy.reservedAutoUpdateRequests.isEmpty());
        // Without its reservation the key is an ordinary processed confirmation now.
        EXPECT_EQ(CorrectionLearningPolicyGate::confirm(policy, kEvidencePair, kEvidenceEntry, key, std::nullopt, kEvidenceNow, moved), moved);
    }
}

TEST(CorrectionLearningPolicyGate, ForgettingLetsAnUndoneConfirmationBeGivenAgain)
{
    CorrectionLearningPolicy policy;
    const QUuid dictation = QUuid::createUuid();
    const CorrectionLearningSnapshot confirmed
        = CorrectionLearningPolicyGate::confirm(policy, kEvidencePair, kEvidenceEntry, evidenceKey(dictation), std::nullopt, kEvidenceNow, {});
    CorrectionLearningPolicyGate::forgetConfirmations(policy, { evidenceRecord(kEvidencePair, 1, { QUuid::createUuid() }) });
    EXPECT_EQ(policy.processedRequestKeys.size(), 1);
    CorrectionLearningPolicyGate::forgetConfirmations(policy, confirmed.records);
    EXPECT_TRUE(policy.processedRequestKeys.isEmpty());
    EXPECT_EQ(CorrectionLearningPolicyGate::confirm(policy, kEvidencePair, kEvidenceEntry, evidenceKey(dictation), std::nullopt, kEvidenceNow, {}).revision, 1u);
    CorrectionLearningPolicyGate::forgetAllConfirmations(policy, { kEvidencePair });
    EXPECT_TRUE(policy.processedRequestKeys.isEmpty());
}

TEST(CorrectionLearningEvidence, ContainsAConfirmationByPreferredTextObservedKeyAndDictation)
{
    const QUuid dictation = QUuid::createUuid();
    CorrectionLearningSnapshot evidence;
    evidence.records.append(evidenceRecord(kEvidencePair, 1, { dictation }));
    EXPECT_TRUE(CorrectionLearningEvidence::containsConfirmation(evidence, QStringLiteral("Kuber-Netis"), QStringLiteral(" Kubernetes "), dictation));
    EXPECT_FALSE(CorrectionLearningEvidence::containsConfirmation(evidence, QStringLiteral("kubernetis"), QStringLiteral("kubernetes"), dictation));
    EXPECT_FALSE(CorrectionLearningEvidence::containsConfirmation(evidence, QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"), QUuid::createUuid()));
}

TEST(CorrectionLearningEvidenceCompatibility, ARecordDescribesOnlyItsLearnedEntry)
{
    const auto entry = [](const QString& preferred, const QStringList& aliases, PersonalDictionaryApplicationMode mode,
                           PersonalDictionaryEntrySource source = PersonalDictionaryEntrySource::correctionMemory) {
        return PersonalDictionaryEntry::make(kEvidenceEntry, preferred, aliases, QString(), source, mode);
    };
    const auto contextual = PersonalDictionaryApplicationMode::contextualCandidate;
    const auto isProtected = PersonalDictionaryApplicationMode::protectedTerm;
    const CorrectionLearningRecord record = evidenceRecord(kEvidencePair, 1, {});
    EXPECT_TRUE(CorrectionLearningEvidenceCompatibility::isCompatible(record, entry(QStringLiteral("Kubernetes"), { QStringLiteral("kubernetis") }, contextual)));
    EXPECT_FALSE(CorrectionLearningEvidenceCompatibility::isCompatible(record, entry(QStringLiteral("Kubernetes"), { QStringLiteral("kubernets") }, contextual)));
    EXPECT_FALSE(CorrectionLearningEvidenceCompatibility::isCompatible(record, entry(QStringLiteral("kubernetes"), { QStringLiteral("kubernetis") }, contextual)));
    EXPECT_FALSE(CorrectionLearningEvidenceCompatibility::isCompatible(record,
        entry(QStringLiteral("Kubernetes"), { QStringLiteral("kubernetis") }, contextual, PersonalDictionaryEntrySource::manual)));
    // A spelling preference (same key, same tokens) belongs only to a protected term.
    const CorrectionLearningRecord spelling = evidenceRecord(CorrectionPair(QStringLiteral("github"), QStringLiteral("GitHub")), 1, {});
    EXPECT_TRUE(CorrectionLearningEvidenceCompatibility::isCompatible(spelling, entry(QStringLiteral("GitHub"), {}, isProtected)));
    EXPECT_FALSE(CorrectionLearningEvidenceCompatibility::isCompatible(spelling, entry(QStringLiteral("GitHub"), {}, contextual)));
}

// ---- Undo

class DictionaryLearningUndoTest : public ::testing::Test {
protected:
    DictionaryLearningUndoTest()
    {
        receipt.id = QUuid::createUuid();
        receipt.entryID = kEvidenceEntry;
        receipt.resultingEntry = after;
        receipt.resultingEvidenceRecord = evidenceRecord(kEvidencePair, 1, { QUuid::createUuid() });
        receipt.removedEvidenceRecords = { removed };
        receipt.resultingRevision = 3;
        receipt.expiresAt = kEvidenceNow.addSecs(DictionaryLearningUndoPolicy::windowSeconds);
        evidence.revision = 3;
        evidence.records = { other, *receipt.resultingEvidenceRecord };
    }
    DictionaryLearningUndoResult undo(const QDateTime& at) const
    {
        return DictionaryLearningUndoPolicy::undo(receipt, { unrelated, after }, evidence, at);
    }

    PersonalDictionaryEntry after = PersonalDictionaryEntry::make(kEvidenceEntry, QStringLiteral("Kubernetes"),
        { QStringLiteral("kubernetis") }, QString(), PersonalDictionaryEntrySource::correctionMemory,
        PersonalDictionaryApplicationMode::contextualCandidate);
    PersonalDictionaryEntry unrelated = PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("GitHub"), {},
        QString(), PersonalDictionaryEntrySource::manual, PersonalDictionaryApplicationMode::protectedTerm);
    CorrectionLearningRecord other = evidenceRecord(CorrectionPair(QStringLiteral("gh"), QStringLiteral("GitHub")), 1, {}, QUuid::createUuid());
    CorrectionLearningRecord removed = evidenceRecord(CorrectionPair(QStringLiteral("kubernet"), QStringLiteral("Kubernetes")), 2, {});
    DictionaryLearningMutationReceipt receipt;
    CorrectionLearningSnapshot evidence;
};

TEST_F(DictionaryLearningUndoTest, UndoAtExactlyTheEndOfTheWindowRestoresAndAMillisecondLaterHasExpired)
{
    const DictionaryLearningUndoResult restored = undo(receipt.expiresAt);
    ASSERT_EQ(restored.kind, DictionaryLearningUndoResult::Kind::restored);
    // The commit created the entry and its record: both go, the removed records come back at the end.
    EXPECT_EQ(restored.entries, QList<PersonalDictionaryEntry> { unrelated });
    EXPECT_EQ(restored.evidence.records, (QList<CorrectionLearningRecord> { other, removed }));
    EXPECT_EQ(restored.evidence.revision, 4u);
    EXPECT_EQ(undo(receipt.expiresAt.addMSecs(1)).kind, DictionaryLearningUndoResult::Kind::expired);
}

TEST_F(DictionaryLearningUndoTest, AnyLaterChangeMakesTheReceiptStale)
{
    receipt.beforeEntry = unrelated;
    ++evidence.revision;
    EXPECT_EQ(undo(kEvidenceNow).kind, DictionaryLearningUndoResult::Kind::stale);
    --evidence.revision;
    after.aliases.append(QStringLiteral("kubernetez"));
    EXPECT_EQ(undo(kEvidenceNow).kind, DictionaryLearningUndoResult::Kind::stale);
}

} // namespace
} // namespace venkal
