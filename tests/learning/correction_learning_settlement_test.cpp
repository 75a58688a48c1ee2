// The tier of a candidate, the route of one write-back, and the commits of the local mutation
// coordinator over the real dictionary and evidence stores (a failing store only where a save
// must fail).
#include "app/learning/personal_dictionary_store.h"
#include "learning/correction/correction_learning_local_mutation_coordinator.h"
#include "learning/correction/correction_learning_store.h"
#include "learning/correction/correction_learning_tier_policy.h"
#include "platform/fake/in_memory_user_defaults.h"

#include <gtest/gtest.h>

#include <limits>

namespace venkal {
namespace {

using Kind = CorrectionCandidateKind;
using Tier = CorrectionLearningTier;
using EntrySource = PersonalDictionaryEntrySource;
using ApplicationMode = PersonalDictionaryApplicationMode;

const QDateTime kNow(QDate(2026, 12, 19), QTime(7, 0), Qt::UTC);

PersonalDictionaryEntry term(const QString& preferred, const QStringList& aliases, EntrySource source = EntrySource::correctionMemory,
    ApplicationMode mode = ApplicationMode::contextualCandidate)
{
    return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, aliases, QString(), source, mode);
}

CorrectionCandidate contextual(const QString& observed, const QString& preferred)
{
    return { observed, preferred, Kind::contextualCorrection };
}

CorrectionCandidate orthographic(const QString& observed, const QString& preferred)
{
    return { observed, preferred, Kind::orthographicPreference };
}

TEST(CorrectionLearningTierPolicy, TiersByShapeDictionaryAndSuppression)
{
    const PersonalDictionaryEntry learnedThe = term("the", { "teh" });
    DictionaryLearningState suppressedState;
    suppressedState.suppress(DictionaryLearningSuppressionKind::rejected, QStringLiteral("v2"), QStringLiteral("V2"), kNow);
    struct Case {
        const char* name;
        CorrectionCandidate candidate;
        QList<PersonalDictionaryEntry> entries;
        Tier expected;
        DictionaryLearningState state = {};
    };
    const QList<Case> cases {
        { "orthographic beyond the first letter", orthographic("e-mail", "email"), {}, Tier::autoSave },
        { "inner case form", orthographic("iphone", "iPhone"), {}, Tier::autoSave },
        { "first letter's case only", orthographic("hello", "Hello"), {}, Tier::confirm },
        { "ASCII digits", orthographic("v2", "V2"), {}, Tier::confirm },
        { "Arabic-Indic digit", contextual(QStringLiteral("x\u0663"), "xy"), {}, Tier::confirm },
        // Only the preferred spelling holds a digit; everything else would add the alias unasked.
        { "digit in the preferred spelling only", contextual("hte", "th3"), { term("th3", { "teh" }) }, Tier::confirm },
        { "full-width digit", orthographic(QStringLiteral("a\uFF11"), QStringLiteral("A\uFF11")), {}, Tier::confirm },
        { "suppressed beats digits", orthographic("v2", "V2"), {}, Tier::suppressed, suppressedState },
        { "new contextual term", contextual("hte", "the"), {}, Tier::confirm },
        { "alias added to a learned contextual term", contextual("hte", "the"), { learnedThe }, Tier::autoAlias },
        { "observed already listed (other separators)", contextual("T-eh", "the"), { learnedThe }, Tier::confirm },
        { "manual entry", contextual("hte", "the"), { term("the", { "teh" }, EntrySource::manual) }, Tier::confirm },
        { "protected learned entry", contextual("hte", "the"),
            { term("the", { "teh" }, EntrySource::correctionMemory, ApplicationMode::protectedTerm) }, Tier::confirm },
        { "alias with an empty key", contextual("hte", "the"), { term("the", { "teh", "-_" }) }, Tier::confirm },
        { "observed mapped elsewhere", contextual("hte", "the"), { learnedThe, term("hate", { "hte" }) }, Tier::confirm },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CorrectionLearningTierPolicy::tier(c.candidate, c.entries, c.state), c.expected);
    }
}

TEST(CorrectionLearningSettlementRouter, CountsSuppressedCandidatesAndAsksAtMostOnce)
{
    EXPECT_EQ(CorrectionLearningSettlementRouter::route({}, {}, {}), CorrectionLearningSettlementRoute {});

    DictionaryLearningState state;
    state.suppress(DictionaryLearningSuppressionKind::rejected, QStringLiteral("teh"), QStringLiteral("the"), kNow);
    const QList<CorrectionCandidate> candidates { contextual("teh", "the"), orthographic("iphone", "iPhone"),
        contextual("recieve", "receive"), contextual("adress", "address"), contextual("wierd", "weird") };
    const CorrectionLearningSettlementRoute route = CorrectionLearningSettlementRouter::route(candidates, {}, state);
    EXPECT_EQ(route.automatic, (QList<RoutedCorrectionCandidate> { { 1, candidates[1], Tier::autoSave } }));
    EXPECT_EQ(route.prompt, (RoutedCorrectionCandidate { 2, candidates[2], Tier::confirm }));
    EXPECT_EQ(route.deferred, (QList<CorrectionCandidate> { candidates[3], candidates[4] }));
}

// ---- The coordinator ----------------------------------------------------------------------

CorrectionLearningConfirmationKey keyFor(int index, const QUuid& session = QUuid::fromString(
                                                         QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000001}")))
{
    return { { session, 1 }, index };
}

template <class T, class V> const T& as(const V& value)
{
    const T* held = std::get_if<T>(&value);
    EXPECT_NE(held, nullptr) << "result index " << value.index();
    static const T empty {};
    return held ? *held : empty;
}

class CoordinatorTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    PersonalDictionaryStore dictionaryStore { defaults };
    CorrectionLearningStore evidenceStore { defaults };
    CorrectionLearningLocalMutationCoordinator coordinator { dictionaryStore, evidenceStore };
    CorrectionLearningPolicy policy;
    QList<PersonalDictionaryEntry> entries;
    CorrectionLearningSnapshot evidence;

    CorrectionLearningLocalMutationResult commit(const CorrectionCandidate& candidate, int index)
    {
        CorrectionLearningLocalMutationResult result
            = coordinator.commit(candidate, keyFor(index), QStringLiteral("org.example.mail"), kNow, entries, evidence, policy);
        if (const auto* committed = std::get_if<CorrectionLearningCommittedMutation>(&result)) {
            entries = committed->entries;
            evidence = committed->evidence;
        }
        return result;
    }
};

TEST_F(CoordinatorTest, CommitsALearnedTermAndItsEvidenceTogether)
{
    const auto first = as<CorrectionLearningCommittedMutation>(commit(orthographic("iphone", "iPhone"), 0));
    ASSERT_EQ(first.entries.size(), 1);
    const PersonalDictionaryEntry& iphone = first.entries.first();
    EXPECT_EQ(iphone.preferred, QStringLiteral("iPhone"));
    EXPECT_EQ(iphone.aliases, QStringList { "iphone" });
    EXPECT_EQ(iphone.applicationMode, ApplicationMode::protectedTerm);
    EXPECT_EQ(iphone.usageCount, 1);
    EXPECT_EQ(iphone.lastUsedAt, kNow);
    EXPECT_FALSE(first.receipt.beforeEntry);
    EXPECT_FALSE(first.receipt.beforeEvidenceRecord);
    EXPECT_EQ(first.receipt.expiresAt, kNow.addSecs(10));
    EXPECT_EQ(first.evidence.revision, 1u);
    ASSERT_EQ(first.evidence.records.size(), 1);
    EXPECT_EQ(first.evidence.records.first().confirmationCount, 1);
    // Both stores hold what the commit returned.
    EXPECT_EQ(dictionaryStore.load(), first.entries);
    EXPECT_EQ(evidenceStore.load(), first.evidence);

    // The same confirmation key again writes nothing.
    const QList<PersonalDictionaryEntry> before = entries;
    EXPECT_TRUE(std::holds_alternative<CorrectionLearningRejected>(commit(orthographic("iphone", "iPhone"), 0)));
    EXPECT_EQ(dictionaryStore.load(), before);
}

TEST_F(CoordinatorTest, ObservedTextBecomesTheFirstAlias)
{
    as<CorrectionLearningCommittedMutation>(commit(contextual("teh", "the"), 0));
    const auto second = as<CorrectionLearningCommittedMutation>(commit(contextual("hte", "the"), 1));
    ASSERT_EQ(second.entries.size(), 1);
    EXPECT_EQ(second.entries.first().aliases, (QStringList { "hte", "teh" }));
    EXPECT_EQ(second.entries.first().usageCount, 2);
    EXPECT_EQ(second.entries.first().applicationMode, ApplicationMode::contextualCandidate);
    EXPECT_EQ(second.receipt.beforeEntry->aliases, QStringList { "teh" });

    const auto third = as<CorrectionLearningCommittedMutation>(commit(contextual("Te-h", "the"), 2));
    EXPECT_EQ(third.entries.first().aliases, (QStringList { "Te-h", "hte" }));
}

TEST_F(CoordinatorTest, AContextualCorrectionOfAProtectedLearnedTermKeepsIt)
{
    entries = { term("Kubernetes", { "kubernetis" }, EntrySource::correctionMemory, ApplicationMode::protectedTerm) };
    const auto result = as<CorrectionLearningCommittedMutation>(commit(contextual("kubernetis", "Kubernetes"), 0));
    ASSERT_EQ(result.entries.size(), 1);
    EXPECT_EQ(result.entries.first().id, entries.first().id);
    EXPECT_EQ(result.entries.first().applicationMode, ApplicationMode::protectedTerm);
}

TEST_F(CoordinatorTest, RefusesWhatCannotBeRecorded)
{
    EXPECT_TRUE(std::holds_alternative<CorrectionLearningRejected>(commit(contextual("Foo ", "Foo"), 0)));
    entries = { term("hate", { "hte" }) };
    EXPECT_EQ(std::get<PersonalDictionaryMergeConflict>(commit(contextual("hte", "the"), 0)),
        PersonalDictionaryMergeConflict::observedPhraseAlreadyMapped);

    entries.clear();
    for (int i = 0; i < CorrectionLearningStore::maxRecords; ++i)
        evidence.records.append({ QUuid::createUuid(), CorrectionPair(QStringLiteral("o%1").arg(i), QStringLiteral("p%1").arg(i)),
            1, kNow, std::nullopt, std::nullopt });
    EXPECT_TRUE(std::holds_alternative<CorrectionLearningRejected>(commit(contextual("teh", "the"), 1)));
    EXPECT_TRUE(dictionaryStore.load().isEmpty());
}

TEST_F(CoordinatorTest, DropsEvidenceThatNoLongerFitsTheChangedEntry)
{
    // The entry once mapped "thee"; its record no longer fits after the aliases change.
    PersonalDictionaryEntry the = term("the", { "teh" });
    entries = { the };
    const CorrectionLearningRecord stale { the.id, CorrectionPair(QStringLiteral("thee"), QStringLiteral("the")), 1, kNow,
        std::nullopt, std::nullopt };
    evidence = { { stale }, 4 };
    policy.processedRequestKeys.insert({ keyFor(9), stale.pair });
    const auto result = as<CorrectionLearningCommittedMutation>(commit(contextual("hte", "the"), 0));
    EXPECT_EQ(result.receipt.removedEvidenceRecords, QList<CorrectionLearningRecord> { stale });
    EXPECT_EQ(result.evidence.revision, 5u);
    // The dropped pair may be confirmed afresh; the new confirmation stays processed.
    for (const auto& processed : policy.processedRequestKeys)
        EXPECT_FALSE(processed.pair == stale.pair);
    EXPECT_EQ(policy.processedRequestKeys.size(), 1);
}

TEST_F(CoordinatorTest, EditingALearnedEntryDropsItsEvidence)
{
    as<CorrectionLearningCommittedMutation>(commit(contextual("teh", "the"), 0));
    PersonalDictionaryEntry edited = entries.first();
    edited.preferred = QStringLiteral("thee");
    const auto learnedEdit = as<CorrectionLearningEditedEntry>(coordinator.editDictionaryEntry(edited, entries, evidence));
    EXPECT_TRUE(learnedEdit.evidence.records.isEmpty());
    EXPECT_EQ(learnedEdit.evidence.revision, evidence.revision + 1);

    const PersonalDictionaryEntry manual = term("Zeta", { "zita" }, EntrySource::manual, ApplicationMode::protectedTerm);
    const auto manualEdit = as<CorrectionLearningEditedEntry>(coordinator.editDictionaryEntry(manual, entries, evidence));
    EXPECT_EQ(manualEdit.evidence, evidence);
    EXPECT_EQ(evidenceStore.load(), evidence);
}

TEST(CorrectionLearningLocalMutationCoordinatorOrder, ManualFirstThenByPreferredIgnoringCase)
{
    const PersonalDictionaryEntry learnedAlpha = term("alpha", { "alfa" });
    const PersonalDictionaryEntry manualZeta = term("zeta", { "zita" }, EntrySource::manual);
    const PersonalDictionaryEntry manualBeta = term("Beta", { "beeta" }, EntrySource::manual);
    const PersonalDictionaryEntry manualAlpha = term("alpha", { "alpah" }, EntrySource::manual);
    const QList<PersonalDictionaryEntry> sorted
        = CorrectionLearningLocalMutationCoordinator::sorted({ learnedAlpha, manualZeta, manualBeta, manualAlpha });
    EXPECT_EQ(sorted, (QList<PersonalDictionaryEntry> { manualAlpha, manualBeta, manualZeta, learnedAlpha }));
}

// A store that fails on demand: the real defaults cannot be made to.
struct FailingStorage {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    PersonalDictionaryStore dictionary { defaults };
    CorrectionLearningStore evidence { defaults };
    QList<bool> dictionarySaves; // answers, in order; true once they run out
    bool evidenceSaves = true;
    int evidenceAttempts = 0;

    CorrectionLearningLocalMutationCoordinator coordinator()
    {
        return CorrectionLearningLocalMutationCoordinator({
            [this](const QList<PersonalDictionaryEntry>& entries) {
                const bool ok = dictionarySaves.isEmpty() || dictionarySaves.takeFirst();
                return ok && dictionary.saveReportingFailure(entries);
            },
            [this](const CorrectionLearningSnapshot& snapshot) {
                ++evidenceAttempts;
                return evidenceSaves && bool(evidence.save(snapshot));
            },
            [this] { return dictionary.load(); },
            [this] { return evidence.load(); },
        });
    }
};

TEST(CorrectionLearningLocalMutationCoordinatorFailures, SavesTheDictionaryAndTheEvidenceOrNeither)
{
    const PersonalDictionaryEntry existing = term("Zeta", { "zita" }, EntrySource::manual, ApplicationMode::protectedTerm);
    struct Case {
        const char* name;
        QList<bool> dictionarySaves;
        bool evidenceSaves;
        int expectedIndex; // 4 failed, 2 outcome unknown
        int evidenceAttempts;
        bool dictionaryHoldsNewList;
    };
    const QList<Case> cases {
        { "dictionary save fails", { false }, true, 4, 0, false },
        { "evidence fails, dictionary restored", { true, true }, false, 4, 1, false },
        { "evidence fails, restore fails too", { true, false }, false, 2, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingStorage storage;
        ASSERT_TRUE(storage.dictionary.saveReportingFailure({ existing }));
        storage.dictionarySaves = c.dictionarySaves;
        storage.evidenceSaves = c.evidenceSaves;
        CorrectionLearningPolicy policy;
        const CorrectionLearningLocalMutationResult result = storage.coordinator().commit(
            contextual("teh", "the"), keyFor(0), std::nullopt, kNow, { existing }, {}, policy);
        EXPECT_EQ(int(result.index()), c.expectedIndex);
        EXPECT_EQ(storage.evidenceAttempts, c.evidenceAttempts);
        EXPECT_EQ(storage.dictionary.load().size(), c.dictionaryHoldsNewList ? 2 : 1);
        EXPECT_EQ(storage.evidence.load(), CorrectionLearningSnapshot {});
        if (const auto* unknown = std::get_if<CorrectionLearningUnknownOutcome>(&result)) {
            EXPECT_EQ(unknown->entries.size(), 2);
            EXPECT_EQ(unknown->evidence, CorrectionLearningSnapshot {});
        }
    }
}

} // namespace
} // namespace venkal
