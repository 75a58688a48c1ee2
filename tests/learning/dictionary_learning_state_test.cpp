#include "app/learning/dictionary_learning_state.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace venkal {
namespace {

const QDateTime kStateNow(QDate(2026, 12, 18), QTime(12, 0), QTimeZone::utc());

CorrectionCandidate learningPair(const QString& observed, const QString& preferred)
{
    return { observed, preferred, CorrectionCandidateKind::contextualCorrection };
}

PersonalDictionaryEntry stateEntry(const QString& preferred, const QStringList& aliases,
    PersonalDictionaryApplicationMode mode = PersonalDictionaryApplicationMode::protectedTerm)
{
    return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, aliases, QString(),
        PersonalDictionaryEntrySource::correctionMemory, mode);
}

QStringList pendingObserved(const QList<DictionaryLearningPendingItem>& items)
{
    QStringList texts;
    for (const DictionaryLearningPendingItem& item : items)
        texts.append(item.observed);
    return texts;
}

TEST(DictionaryLearningState, ADeferralReplacesTheSamePairByKeyWithANewItem)
{
    DictionaryLearningState state;
    state.deferCandidate(learningPair(QStringLiteral("git hub"), QStringLiteral("GitHub")),
        DictionaryLearningPendingSource::observation, QStringLiteral("org.example.editor"), QUuid::createUuid(),
        kStateNow.addSecs(-60));
    const QUuid first = state.pending.first().id;
    state.deferCandidate(learningPair(QStringLiteral("Git_Hub"), QStringLiteral("git-hub")),
        DictionaryLearningPendingSource::history, std::nullopt, std::nullopt, kStateNow);
    ASSERT_EQ(state.pending.size(), 1);
    const DictionaryLearningPendingItem& item = state.pending.first();
    EXPECT_NE(item.id, first);
    EXPECT_EQ(item.observed, QStringLiteral("Git_Hub"));
    EXPECT_EQ(item.preferred, QStringLiteral("git-hub"));
    EXPECT_EQ(item.source, DictionaryLearningPendingSource::history);
    EXPECT_EQ(item.createdAt, kStateNow);
    EXPECT_FALSE(item.appIdentifier);
}

TEST(DictionaryLearningState, TheReviewListKeepsTheNewestFiftyInAStableOrder)
{
    DictionaryLearningState state;
    // Two items of one time: the later insertion goes first.
    state.deferCandidate(learningPair(QStringLiteral("a0"), QStringLiteral("A0")), DictionaryLearningPendingSource::observation,
        std::nullopt, std::nullopt, kStateNow.addSecs(-100));
    state.deferCandidate(learningPair(QStringLiteral("b0"), QStringLiteral("B0")), DictionaryLearningPendingSource::observation,
        std::nullopt, std::nullopt, kStateNow.addSecs(-100));
    EXPECT_EQ(pendingObserved(state.pending), (QStringList { QStringLiteral("b0"), QStringLiteral("a0") }));
    // An older deferral goes behind the newer items.
    state.deferCandidate(learningPair(QStringLiteral("old"), QStringLiteral("Old")), DictionaryLearningPendingSource::observation,
        std::nullopt, std::nullopt, kStateNow.addSecs(-200));
    EXPECT_EQ(state.pending.last().observed, QStringLiteral("old"));

    for (int index = 0; index < 48; ++index) {
        state.deferCandidate(learningPair(QStringLiteral("w%1").arg(index), QStringLiteral("W%1").arg(index)),
            DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, kStateNow.addSecs(index));
    }
    ASSERT_EQ(state.pending.size(), DictionaryLearningState::maxPendingItems);
    EXPECT_EQ(state.pending.first().observed, QStringLiteral("w47"));
    // The 51st item pushed out the oldest.
    EXPECT_FALSE(pendingObserved(state.pending).contains(QStringLiteral("old")));
    EXPECT_EQ(state.pending.last().observed, QStringLiteral("a0"));
}

TEST(DictionaryLearningState, AnItemExactlyThirtyDaysOldIsStillVisible)
{
    DictionaryLearningState state;
    const qint64 window = DictionaryLearningState::pendingLifetimeSeconds;
    state.deferCandidate(learningPair(QStringLiteral("edge"), QStringLiteral("Edge")), DictionaryLearningPendingSource::observation,
        std::nullopt, std::nullopt, kStateNow.addSecs(-window));
    state.deferCandidate(learningPair(QStringLiteral("gone"), QStringLiteral("Gone")), DictionaryLearningPendingSource::observation,
        std::nullopt, std::nullopt, kStateNow.addSecs(-window - 1));
    EXPECT_EQ(pendingObserved(state.visiblePending(kStateNow)), QStringList { QStringLiteral("edge") });
    // Reading leaves the state alone; removing drops only the expired one.
    EXPECT_EQ(state.pending.size(), 2);
    state.removeExpiredPending(kStateNow);
    EXPECT_EQ(pendingObserved(state.pending), QStringList { QStringLiteral("edge") });
}

TEST(DictionaryLearningState, SuppressionsAreKeptOnceByKeyAndMatchTheirOwnKind)
{
    DictionaryLearningState state;
    state.suppress(DictionaryLearningSuppressionKind::rejected, std::nullopt, QStringLiteral(" -./ "), kStateNow);
    EXPECT_TRUE(state.suppressions.isEmpty());

    state.suppress(DictionaryLearningSuppressionKind::neverSuggest, QStringLiteral("teh"), QStringLiteral("The"), kStateNow);
    state.suppress(DictionaryLearningSuppressionKind::neverSuggest, QStringLiteral("thee"), QStringLiteral("the"), kStateNow);
    ASSERT_EQ(state.suppressions.size(), 1);
    EXPECT_FALSE(state.suppressions.first().observedKey);

    DictionaryLearningState rejected;
    rejected.suppress(DictionaryLearningSuppressionKind::rejected, QStringLiteral("kubernetis"),
        QStringLiteral("Kubernetes"), kStateNow);
    EXPECT_TRUE(rejected.isSuppressed(learningPair(QStringLiteral("Kuber-netis"), QStringLiteral("kubernetes"))));
    EXPECT_FALSE(rejected.isSuppressed(learningPair(QStringLiteral("kubernets"), QStringLiteral("Kubernetes"))));
    EXPECT_FALSE(rejected.isPromotionBlocked(CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"))));
    EXPECT_TRUE(state.isSuppressed(learningPair(QStringLiteral("anything"), QStringLiteral("THE"))));

    DictionaryLearningState blocked;
    blocked.suppress(DictionaryLearningSuppressionKind::promotionBlocked, QStringLiteral("teh"), QStringLiteral("the"), kStateNow);
    blocked.suppress(DictionaryLearningSuppressionKind::promotionBlocked, std::nullopt, QStringLiteral("then"), kStateNow);
    EXPECT_TRUE(blocked.isPromotionBlocked(CorrectionPair(QStringLiteral("Teh"), QStringLiteral("the"))));
    EXPECT_FALSE(blocked.isSuppressed(learningPair(QStringLiteral("teh"), QStringLiteral("the"))));
    // Without an observed key a block matches no pair.
    EXPECT_FALSE(blocked.isPromotionBlocked(CorrectionPair(QString(), QStringLiteral("then"))));
}

TEST(DictionaryLearningState, ClearingSuggestionSuppressionsKeepsPromotionBlocks)
{
    DictionaryLearningState state;
    state.suppress(DictionaryLearningSuppressionKind::rejected, QStringLiteral("a"), QStringLiteral("Term"), kStateNow);
    state.suppress(DictionaryLearningSuppressionKind::promotionBlocked, QStringLiteral("b"), QStringLiteral("Term"), kStateNow);
    state.suppress(DictionaryLearningSuppressionKind::neverSuggest, std::nullopt, QStringLiteral("Term"), kStateNow);
    state.suppress(DictionaryLearningSuppressionKind::rejected, QStringLiteral("a"), QStringLiteral("Other"), kStateNow);
    state.clearSuggestionSuppressions(QStringLiteral("TERM"));
    ASSERT_EQ(state.suppressions.size(), 2);
    EXPECT_EQ(state.suppressions.at(0).kind, DictionaryLearningSuppressionKind::promotionBlocked);
    EXPECT_EQ(state.suppressions.at(1).preferredKey, QStringLiteral("other"));
}

TEST(DictionaryLearningState, UsageCountsKeepTheLatestUseAndStopAtTheLargestCount)
{
    DictionaryLearningState state;
    state.recordUsage({}, kStateNow);
    EXPECT_TRUE(state.usageByTermKey.isEmpty());
    state.recordUsage({ QStringLiteral("github"), QString() }, kStateNow);
    state.recordUsage({ QStringLiteral("github") }, kStateNow.addDays(-3));
    EXPECT_EQ(state.usageByTermKey.size(), 1);
    EXPECT_EQ(state.usageByTermKey.value(QStringLiteral("github")), (DictionaryTermUsage { 2, kStateNow }));

    state.usageByTermKey[QStringLiteral("github")].count = std::numeric_limits<qint64>::max();
    state.recordUsage({ QStringLiteral("github") }, kStateNow);
    EXPECT_EQ(state.usageByTermKey.value(QStringLiteral("github")).count, std::numeric_limits<qint64>::max());
}

TEST(DictionaryLearningState, PruningDropsWhatTheDictionaryOrTheEvidenceAlreadyHolds)
{
    const QUuid confirmedDictation = QUuid::createUuid();
    DictionaryLearningState state;
    const auto defer = [&](const QString& observed, const QString& preferred, std::optional<QUuid> dictation,
                           const QDateTime& at) {
        state.deferCandidate(learningPair(observed, preferred), DictionaryLearningPendingSource::observation, std::nullopt,
            dictation, at);
    };
    defer(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"), std::nullopt, kStateNow);
    defer(QStringLiteral("postgre"), QStringLiteral("PostgreSQL"), std::nullopt, kStateNow);
    defer(QStringLiteral("gh"), QStringLiteral("GitHub"), confirmedDictation, kStateNow);
    defer(QStringLiteral("gl"), QStringLiteral("GitLab"), std::nullopt, kStateNow);
    defer(QStringLiteral("expired"), QStringLiteral("Expired"), std::nullopt, kStateNow.addDays(-31));
    state.recordUsage({ QStringLiteral("kubernetes"), QStringLiteral("deleted") }, kStateNow);

    const QList<PersonalDictionaryEntry> entries {
        // A protected term covers the pair through its alias.
        stateEntry(QStringLiteral("Kubernetes"), { QStringLiteral("Kuber netis") }),
        // A contextual candidate covers nothing through its aliases.
        stateEntry(QStringLiteral("PostgreSQL"), { QStringLiteral("postgre") },
            PersonalDictionaryApplicationMode::contextualCandidate),
    };
    CorrectionLearningSnapshot evidence;
    evidence.records.append({ QUuid::createUuid(), CorrectionPair(QStringLiteral("GH"), QStringLiteral("GitHub")), 1, kStateNow,
        std::nullopt, QList<QUuid> { confirmedDictation } });
    // The same pair confirmed, but the item has no dictation to compare.
    evidence.records.append({ QUuid::createUuid(), CorrectionPair(QStringLiteral("gl"), QStringLiteral("GitLab")), 1, kStateNow,
        std::nullopt, QList<QUuid> { QUuid::createUuid() } });

    state.prune(kStateNow, entries, evidence);
    EXPECT_EQ(pendingObserved(state.pending), (QStringList { QStringLiteral("gl"), QStringLiteral("postgre") }));
    EXPECT_EQ(state.usageByTermKey.keys(), QStringList { QStringLiteral("kubernetes") });

    state.prune(kStateNow, {}, {});
    EXPECT_TRUE(state.usageByTermKey.isEmpty());
    EXPECT_EQ(state.pending.size(), 2);
}

} // namespace
} // namespace venkal
