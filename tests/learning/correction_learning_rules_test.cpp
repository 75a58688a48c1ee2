#include "learning/correction_learning_auto_update_eligibility.h"
#include "learning/correction/correction_learning_local_mutation_coordinator.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QUuid kEntry = QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
const QUuid kOther = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));
const QUuid kD1 = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000d1}"));
const QUuid kD2 = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000d2}"));
const QUuid kD3 = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000d3}"));

// "café" written with a combining accent, and the same word precomposed.
const QString kCafeDecomposed = QStringLiteral("cafe\u0301");
const QString kCafeComposed = QStringLiteral("caf\u00e9");

struct EligibilityFixture : ::testing::Test {
    CorrectionCandidate candidate { QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"),
        CorrectionCandidateKind::contextualCorrection };
    CorrectionLearningRecord record { kEntry, CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes")),
        2, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), std::nullopt, std::nullopt };
    PersonalDictionaryEntry entry { kEntry, QStringLiteral("Kubernetes"), { QStringLiteral("kubernetis") },
        PersonalDictionaryEntrySource::correctionMemory, PersonalDictionaryApplicationMode::contextualCandidate };

    bool canApply() const { return CorrectionLearningAutoUpdateEligibility::canApply(candidate, record, { entry }); }
};

TEST_F(EligibilityFixture, ContextualCorrectionOfALearnedEntryConfirmedTwiceMayApply)
{
    EXPECT_TRUE(canApply());
    record.confirmationCount = 1;
    EXPECT_FALSE(canApply());
}

TEST_F(EligibilityFixture, HandAddedEntriesAreNeverUpdatedAutomatically)
{
    entry.source = PersonalDictionaryEntrySource::manual;
    record.confirmationCount = 50;
    EXPECT_FALSE(canApply());
}

TEST_F(EligibilityFixture, EvidenceOfAnotherPairOrAMissingEntryRefuses)
{
    record.pair = CorrectionPair(QStringLiteral("kubernetes"), QStringLiteral("Kubernetes"));
    EXPECT_FALSE(canApply());
    record.pair = CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"));
    entry.id = kOther;
    EXPECT_FALSE(canApply());
}

TEST_F(EligibilityFixture, OnlyTheFirstEntryWithTheIdentifierCounts)
{
    PersonalDictionaryEntry manualTwin = entry;
    manualTwin.source = PersonalDictionaryEntrySource::manual;
    EXPECT_FALSE(CorrectionLearningAutoUpdateEligibility::canApply(candidate, record, { manualTwin, entry }));
    EXPECT_TRUE(CorrectionLearningAutoUpdateEligibility::canApply(candidate, record, { entry, manualTwin }));
}

TEST_F(EligibilityFixture, ContextualCandidateNeedsTheObservedSpellingAmongTheAliases)
{
    entry.aliases = { QStringLiteral("kubernets") };
    EXPECT_FALSE(canApply());
    // Aliases are compared trimmed.
    entry.aliases = { QStringLiteral("kubernets"), QStringLiteral("  kubernetis \n") };
    EXPECT_TRUE(canApply());
}

TEST_F(EligibilityFixture, OrthographicPreferenceNeedsAProtectedTerm)
{
    candidate.kind = CorrectionCandidateKind::orthographicPreference;
    entry.aliases.clear();
    EXPECT_FALSE(canApply());
    entry.applicationMode = PersonalDictionaryApplicationMode::protectedTerm;
    EXPECT_TRUE(canApply());
}

TEST_F(EligibilityFixture, SpellingsCompareInComposedFormAndPreferredIsNotTrimmed)
{
    candidate = { QStringLiteral(" cafe "), kCafeDecomposed, CorrectionCandidateKind::contextualCorrection };
    record.pair = CorrectionPair(QStringLiteral("cafe"), kCafeComposed);
    entry.preferred = kCafeDecomposed;
    entry.aliases = { QStringLiteral("cafe") };
    EXPECT_TRUE(canApply());
    entry.preferred = kCafeComposed + QLatin1Char(' ');
    EXPECT_FALSE(canApply());
}

CorrectionLearningRecord confirmations(QUuid entryID, const QString& observed, std::optional<QList<QUuid>> ids)
{
    return CorrectionLearningRecord { entryID, CorrectionPair(observed, QStringLiteral("Preferred")),
        static_cast<int>(ids.value_or(QList<QUuid>()).size()), QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
        QStringLiteral("org.example.editor"), std::move(ids) };
}

TEST(WithdrawnConfirmations, EmptyRestoredWithdrawsEveryCommittedConfirmation)
{
    const QList<CorrectionLearningRecord> committed { confirmations(kEntry, QStringLiteral("a"), QList { kD1, kD2 }),
        confirmations(kOther, QStringLiteral("b"), QList<QUuid>()),
        confirmations(kOther, QStringLiteral("c"), std::nullopt) };
    const auto withdrawn = CorrectionLearningLocalMutationCoordinator::withdrawnConfirmations(committed, {});
    ASSERT_EQ(withdrawn.size(), 1);
    EXPECT_EQ(withdrawn[0], committed[0]);
}

TEST(WithdrawnConfirmations, KeepsOnlyWhatTheRestoredCounterpartLacksInOrder)
{
    const QList<CorrectionLearningRecord> committed {
        confirmations(kEntry, QStringLiteral("a"), QList { kD3, kD1, kD2 }),
        confirmations(kOther, QStringLiteral("b"), QList { kD1 }),
    };
    const QList<CorrectionLearningRecord> restored {
        // Same pair under another entry: not a counterpart.
        confirmations(kOther, QStringLiteral("a"), QList { kD3, kD1, kD2 }),
        confirmations(kEntry, QStringLiteral("a"), QList { kD1 }),
        confirmations(kOther, QStringLiteral("b"), QList { kD1 }),
    };
    const auto withdrawn = CorrectionLearningLocalMutationCoordinator::withdrawnConfirmations(committed, restored);
    ASSERT_EQ(withdrawn.size(), 1);
    EXPECT_EQ(withdrawn[0].entryID, kEntry);
    EXPECT_EQ(withdrawn[0].confirmedDictationIDs, (QList { kD3, kD2 }));
    // Every other field is the committed record's.
    EXPECT_EQ(withdrawn[0].confirmationCount, 3);
    EXPECT_EQ(withdrawn[0].lastConfirmedAppIdentifier, QStringLiteral("org.example.editor"));
}

TEST(WithdrawnConfirmations, OnlyTheFirstMatchingRestoredRecordCounts)
{
    const QList<CorrectionLearningRecord> committed { confirmations(kEntry, QStringLiteral("a"), QList { kD1, kD2 }) };
    const QList<CorrectionLearningRecord> restored { confirmations(kEntry, QStringLiteral("a"), std::nullopt),
        confirmations(kEntry, QStringLiteral("a"), QList { kD1, kD2 }) };
    const auto withdrawn = CorrectionLearningLocalMutationCoordinator::withdrawnConfirmations(committed, restored);
    ASSERT_EQ(withdrawn.size(), 1);
    EXPECT_EQ(withdrawn[0].confirmedDictationIDs, (QList { kD1, kD2 }));
}

}  // namespace
}  // namespace venkal
