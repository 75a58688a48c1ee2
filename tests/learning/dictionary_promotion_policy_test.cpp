#include "learning/dictionary/dictionary_promotion_policy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace venkal {
namespace {

using Decision = DictionaryPromotionDecision;
using Mode = PersonalDictionaryApplicationMode;
using Source = PersonalDictionaryEntrySource;

const QDateTime kPromotionNow(QDate(2026, 12, 18), QTime(12, 0), QTimeZone::utc());

PersonalDictionaryEntry promotionEntry(const QString& preferred, const QStringList& aliases, Mode mode = Mode::contextualCandidate,
    Source source = Source::correctionMemory)
{
    return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, aliases, QStringLiteral("tech"), source, mode, 4, kPromotionNow);
}

CorrectionLearningRecord promotionRecord(const PersonalDictionaryEntry& entry, const CorrectionPair& pair, QList<QUuid> dictations)
{
    return { entry.id, pair, qint64(dictations.size()), kPromotionNow, std::nullopt, dictations };
}

struct PromotionScenario {
    Decision decide(bool enabled = true) const
    {
        return DictionaryPromotionPolicy::decision(pair, entries, evidence, state, enabled);
    }

    CorrectionPair pair { QStringLiteral("teh"), QStringLiteral("the") };
    PersonalDictionaryEntry learned = promotionEntry(QStringLiteral("the"), { QStringLiteral("teh") });
    QList<PersonalDictionaryEntry> entries { learned };
    CorrectionLearningSnapshot evidence { { promotionRecord(learned, pair, { QUuid::createUuid(), QUuid::createUuid() }) }, 7 };
    DictionaryLearningState state;
};

class DictionaryPromotionTest : public ::testing::Test, public PromotionScenario { };

TEST_F(DictionaryPromotionTest, APairConfirmedInTwoDictationsIsPromotedToItsOwnProtectedEntry)
{
    EXPECT_EQ(decide(), Decision::promote);
    const std::optional<DictionaryPromotionChange> change = DictionaryPromotionPolicy::promote(pair, entries, evidence);
    ASSERT_TRUE(change);
    ASSERT_EQ(change->entries.size(), 1);
    const PersonalDictionaryEntry& promoted = change->entries.first();
    EXPECT_NE(promoted.id, learned.id);
    EXPECT_EQ(promoted.id, change->resultingEntryID);
    EXPECT_EQ(promoted.applicationMode, Mode::protectedTerm);
    EXPECT_EQ(promoted.aliases, QStringList { QStringLiteral("teh") });
    EXPECT_EQ(promoted.usageCount, 4);
    EXPECT_EQ(change->evidence.records.first().entryID, promoted.id);
    EXPECT_EQ(change->evidence.revision, 8u);

    // Undo turns it back; a later correction of "the" back to "teh" is recognised as a reversal.
    const auto demoted = DictionaryPromotionPolicy::demote(pair, change->entries, change->evidence);
    ASSERT_TRUE(demoted);
    EXPECT_EQ(demoted->entries.first().applicationMode, Mode::contextualCandidate);
    EXPECT_EQ(demoted->evidence.revision, 9u);
    const auto reversed = DictionaryPromotionPolicy::reversedPromotion(
        { QStringLiteral("The"), QStringLiteral("TEH"), CorrectionCandidateKind::orthographicPreference }, change->entries);
    EXPECT_EQ(reversed, pair);
    EXPECT_FALSE(DictionaryPromotionPolicy::reversedPromotion(
        { QStringLiteral("the"), QStringLiteral("T-he"), CorrectionCandidateKind::contextualCorrection }, change->entries));
}

TEST_F(DictionaryPromotionTest, DecisionsFollowTheirOrder)
{
    struct Case {
        const char* name;
        std::function<void(PromotionScenario&)> arrange;
        bool enabled;
        Decision expected;
    };
    const QList<Case> cases {
        { "switched off", [](auto&) { }, false, Decision::ineligible },
        { "two confirmations in one dictation",
            [](auto& t) {
                const QUuid once = QUuid::createUuid();
                t.evidence.records[0].confirmedDictationIDs = QList<QUuid> { once, once };
            },
            true, Decision::ineligible },
        { "no dictation identifiers", [](auto& t) { t.evidence.records[0].confirmedDictationIDs.reset(); }, true,
            Decision::ineligible },
        { "a manual entry", [](auto& t) { t.entries[0].source = Source::manual; }, true, Decision::ineligible },
        { "already protected", [](auto& t) { t.entries[0].applicationMode = Mode::protectedTerm; }, true, Decision::ineligible },
        { "alias gone", [](auto& t) { t.entries[0].aliases = { QStringLiteral("thee") }; }, true, Decision::ineligible },
        { "blocked", [](auto& t) { t.state.suppress(DictionaryLearningSuppressionKind::promotionBlocked, QStringLiteral("teh"), QStringLiteral("the"), kPromotionNow); },
            true, Decision::blocked },
        { "blocked and conflicting",
            [](auto& t) {
                t.state.suppress(DictionaryLearningSuppressionKind::promotionBlocked, QStringLiteral("teh"), QStringLiteral("the"), kPromotionNow);
                t.entries.append(promotionEntry(QStringLiteral("Teh"), { QStringLiteral("tehh") }, Mode::protectedTerm, Source::manual));
            },
            true, Decision::blocked },
        { "ineligible and blocked",
            [](auto& t) {
                t.state.suppress(DictionaryLearningSuppressionKind::promotionBlocked, QStringLiteral("teh"), QStringLiteral("the"), kPromotionNow);
                t.entries[0].source = Source::manual;
            },
            true, Decision::ineligible },
        { "another entry spelled like the observed text",
            [](auto& t) { t.entries.append(promotionEntry(QStringLiteral("T.eh"), {}, Mode::protectedTerm, Source::manual)); }, true,
            Decision::conflict },
        { "another protected term lists it",
            [](auto& t) { t.entries.append(promotionEntry(QStringLiteral("then"), { QStringLiteral("teh") }, Mode::protectedTerm)); }, true,
            Decision::conflict },
        { "a contextual candidate with another preferred term lists it",
            [](auto& t) { t.entries.append(promotionEntry(QStringLiteral("ten"), { QStringLiteral("teh") })); }, true, Decision::conflict },
        { "a contextual candidate with the same preferred term lists it",
            [](auto& t) { t.entries.append(promotionEntry(QStringLiteral("The"), { QStringLiteral("TEH") }, Mode::contextualCandidate, Source::manual)); },
            true, Decision::promote },
        { "the evidence revision at its end",
            [](auto& t) { t.evidence.revision = std::numeric_limits<quint64>::max(); }, true, Decision::conflict },
        { "alias by key", [](auto& t) { t.entries[0].aliases = { QStringLiteral("T-e_h") }; }, true, Decision::promote },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PromotionScenario fixture;
        fixture.entries = entries;
        fixture.evidence = evidence;
        testCase.arrange(fixture);
        EXPECT_EQ(fixture.decide(testCase.enabled), testCase.expected);
    }
}

TEST_F(DictionaryPromotionTest, APromotedAliasLeavesTheOthersInTheLearnedEntry)
{
    entries[0].aliases = { QStringLiteral("teh"), QStringLiteral("hte"), QStringLiteral("tge") };
    const auto change = DictionaryPromotionPolicy::promote(pair, entries, evidence);
    ASSERT_TRUE(change);
    ASSERT_EQ(change->entries.size(), 2);
    EXPECT_EQ(change->entries.at(0).id, learned.id);
    EXPECT_EQ(change->entries.at(0).aliases, (QStringList { QStringLiteral("hte"), QStringLiteral("tge") }));
    EXPECT_EQ(change->entries.at(0).applicationMode, Mode::contextualCandidate);
    EXPECT_EQ(change->entries.at(1).id, change->resultingEntryID);

    // With only the promoted alias but other evidence still pointing at it, the entry stays
    // with its preferred term as its alias.
    entries[0].aliases = { QStringLiteral("teh") };
    evidence.records.append(promotionRecord(learned, CorrectionPair(QStringLiteral("thw"), QStringLiteral("the")), { QUuid::createUuid() }));
    const auto kept = DictionaryPromotionPolicy::promote(pair, entries, evidence);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->entries.size(), 2);
    EXPECT_EQ(kept->entries.at(0).aliases, QStringList { QStringLiteral("the") });
    EXPECT_EQ(kept->evidence.records.at(1).entryID, learned.id);
}

TEST_F(DictionaryPromotionTest, APromotionMergedIntoAnEqualProtectedEntryPointsTheEvidenceThere)
{
    const PersonalDictionaryEntry existing = promotionEntry(QStringLiteral("the"), { QStringLiteral("hte") }, Mode::protectedTerm);
    entries.append(existing);
    const auto change = DictionaryPromotionPolicy::promote(pair, entries, evidence);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->resultingEntryID, existing.id);
    EXPECT_EQ(change->evidence.records.first().entryID, existing.id);
}

} // namespace
} // namespace venkal
