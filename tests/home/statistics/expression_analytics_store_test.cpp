#include "home/statistics/expression_analytics_store.h"

#include "platform/system/files/user_defaults.h"
#include "tests/home/home_test_entries.h"
#include "tests/support/runner/warning_log.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_test::historyEntry;
using home_test::kActionsAgent;

const QString kV3 = QStringLiteral("venkal.expression-analytics.v3");
const QString kV2 = QStringLiteral("venkal.expression-analytics.v2");
const QString kV1 = QStringLiteral("venkal.expression-analytics.v1");
const QString kAccount = QStringLiteral("firebase.uid-1.live");
const QString kEarlier = QStringLiteral("firebase.uid-1.test");

QString scoped(const QString& key, const QString& space)
{
    return key + QStringLiteral(".session.") + space;
}

// Statistics of one day with the given counts (no assistant buckets).
ExpressionAnalyticsSnapshot statistics(const QDate& date, qint64 sessions, qint64 units)
{
    ExpressionAnalyticsSnapshot snapshot = ExpressionAnalyticsSnapshot::empty();
    snapshot.totalSessionCount = sessions;
    snapshot.totalOutputUnits = units;
    snapshot.dailyBuckets = { { date.startOfDay(), sessions, units, 0 } };
    return snapshot;
}

class ExpressionAnalyticsStoreTest : public ::testing::Test {
protected:
    void put(const QString& key, const ExpressionAnalyticsSnapshot& snapshot)
    {
        defaults->set(key, ExpressionAnalyticsStore::encode(snapshot));
    }
    std::optional<ExpressionAnalyticsSnapshot> stored(const QString& key) const
    {
        const std::optional<QByteArray> bytes = defaults->dataValue(key);
        return bytes ? ExpressionAnalyticsStore::decode(*bytes) : std::nullopt;
    }
    QStringList asideKeys() const
    {
        QStringList keys = defaults->keys().filter(QStringLiteral(".corrupt-"));
        keys.sort();
        return keys;
    }

    // The project's JSON defaults in this test's own XDG folders.
    std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    ExpressionAnalyticsStore store { defaults };
    const QDate today = QDate::currentDate();
};

TEST_F(ExpressionAnalyticsStoreTest, NothingStoredWithoutHistoryWritesNothingAndAHistoryIsRebuiltAndSaved)
{
    EXPECT_EQ(store.load({}), ExpressionAnalyticsSnapshot::empty());
    EXPECT_TRUE(defaults->keys().isEmpty());

    const QList<ExpressionHistoryEntry> history = { historyEntry(QDateTime::currentDateTime(), 4, 2),
        historyEntry(QDateTime::currentDateTime(), 9, 1, kActionsAgent, QStringLiteral("workflow")) };
    const ExpressionAnalyticsSnapshot loaded = store.load(history);
    EXPECT_EQ(loaded.totalSessionCount, 1);
    EXPECT_EQ(loaded.totalOutputUnits, 4);
    EXPECT_EQ(stored(kV3), loaded);
}

// The legacy versions as the load finds them, without and with an account namespace.
TEST_F(ExpressionAnalyticsStoreTest, LegacyVersionsLoadMatrix)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The history: one input and one workflow run yesterday, both in the mixed v1.
    const ExpressionHistoryEntry input = historyEntry(now.addDays(-1), 2, 0);
    const ExpressionHistoryEntry workflow = historyEntry(now.addDays(-1), 3, 0, kActionsAgent, QStringLiteral("workflow"));
    const QList<ExpressionHistoryEntry> history = { input, workflow };
    const ExpressionAnalyticsSnapshot mixed = statistics(today.addDays(-1), 2, 5);
    const ExpressionAnalyticsSnapshot cleanedMixed = statistics(today.addDays(-1), 1, 2);
    const ExpressionAnalyticsSnapshot bigSeparated = statistics(today.addDays(-1), 7, 70);

    struct Case {
        const char* name;
        std::optional<QString> space;
        QList<std::pair<QString, ExpressionAnalyticsSnapshot>> stored;
        qint64 sessions;
        qint64 units;
    };
    const QList<Case> cases = {
        { "bare v1: its proven workflow runs removed", std::nullopt, { { kV1, mixed } }, 1, 2 },
        { "bare v1 and v2: v2 as it is", std::nullopt, { { kV1, mixed }, { kV2, bigSeparated } }, 7, 70 },
        { "scoped v1 alone", kAccount, { { scoped(kV1, kAccount), mixed } }, 1, 2 },
        { "scoped v2 covers the cleaned v1", kAccount,
            { { scoped(kV1, kAccount), mixed }, { scoped(kV2, kAccount), bigSeparated } }, 7, 70 },
        { "scoped v2 alone", kAccount, { { scoped(kV2, kAccount), cleanedMixed } }, 1, 2 },
        { "bare values are not this account's", kAccount,
            { { kV3, bigSeparated }, { kV2, bigSeparated }, { kV1, bigSeparated } }, 1, 2 },
        { "the earlier namespace's v1 is copied forward", kAccount, { { scoped(kV1, kEarlier), mixed } }, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& key : defaults->keys())
            defaults->remove(key);
        for (const auto& [key, value] : c.stored)
            put(key, value);
        ExpressionAnalyticsStore fresh(defaults);
        if (c.space)
            fresh.setNamespace(QStringLiteral("  ") + *c.space + QStringLiteral("\n"), kEarlier, true);
        const ExpressionAnalyticsSnapshot loaded = fresh.load(history);
        EXPECT_EQ(loaded.totalSessionCount, c.sessions);
        EXPECT_EQ(loaded.totalOutputUnits, c.units);
        const QString current = c.space ? scoped(kV3, *c.space) : kV3;
        EXPECT_EQ(stored(current), loaded) << "saved under the current key";
        for (const auto& [key, value] : c.stored)
            EXPECT_EQ(stored(key), value) << "legacy values stay: " << key.toStdString();
    }
}

// The scoped v2 is the bare v2 plus what this account recorded after its v1 was last written.
TEST_F(ExpressionAnalyticsStoreTest, ReconcilesTheScopedV2WithTheUnscopedOne)
{
    // The history falls on one local day, whatever the hour the test runs at.
    const QDate day(2024, 3, 5);
    const QDateTime noon(day, QTime(12, 0));
    const ExpressionHistoryEntry counted = historyEntry(noon.addSecs(-7200), 2, 0);
    const ExpressionHistoryEntry workflow = historyEntry(noon.addSecs(-7100), 3, 0, kActionsAgent, QStringLiteral("workflow"));
    const ExpressionHistoryEntry after = historyEntry(noon.addSecs(-60), 4, 0);

    // v1 counted a day the v2 never saw and the first two runs of the day; the bare v2 holds older
    // input that the account's v2 carried on.
    ExpressionAnalyticsSnapshot mixed = statistics(day, 2, 5);
    mixed.totalSessionCount = 3;
    mixed.totalOutputUnits = 6;
    mixed.dailyBuckets.prepend({ day.addDays(-1).startOfDay(), 1, 1, 0 });
    const ExpressionAnalyticsSnapshot bare = statistics(day.addDays(-30), 10, 100);
    ExpressionAnalyticsSnapshot scopedV2 = bare;
    scopedV2.totalSessionCount += 1;
    scopedV2.totalOutputUnits += 4;
    scopedV2.dailyBuckets.append({ day.startOfDay(), 1, 4, 0 });

    struct Case {
        const char* name;
        bool bareStored;
        qint64 afterUnits;
        qint64 sessions;
        qint64 units;
    };
    for (const Case& c : { Case { "exact difference: cleaned v1 plus it", true, 4, 3, 7 },
             Case { "the history shows another difference: the scoped v2", true, 5, 11, 104 },
             Case { "no bare v2: the scoped v2", false, 4, 11, 104 } }) {
        SCOPED_TRACE(c.name);
        for (const QString& key : defaults->keys())
            defaults->remove(key);
        put(scoped(kV1, kAccount), mixed);
        put(scoped(kV2, kAccount), scopedV2);
        if (c.bareStored)
            put(kV2, bare);
        ExpressionHistoryEntry late = after;
        late.characterCount = c.afterUnits;
        ExpressionAnalyticsStore fresh(defaults);
        fresh.setNamespace(kAccount, std::nullopt, true);
        const ExpressionAnalyticsSnapshot loaded = fresh.load({ late, workflow, counted });
        EXPECT_EQ(loaded.totalSessionCount, c.sessions);
        EXPECT_EQ(loaded.totalOutputUnits, c.units);
    }
}

TEST_F(ExpressionAnalyticsStoreTest, AStatisticsValueThatDoesNotDecodeIsKeptAsideOnceBeforeItIsReplaced)
{
    const QByteArray unreadable = R"({"totalSessionCount":3,"dailyBuckets":[{"dayStart":1}]})";
    defaults->set(kV3, unreadable);
    test::WarningLog warnings(QStringLiteral("venkal.home"));

    // Nothing to rebuild from: the value stays, and two loads keep one copy of it.
    EXPECT_EQ(store.load({}), ExpressionAnalyticsSnapshot::empty());
    EXPECT_EQ(store.load({}), ExpressionAnalyticsSnapshot::empty());
    ASSERT_EQ(asideKeys().size(), 1);
    EXPECT_EQ(defaults->dataValue(asideKeys().first()), unreadable);
    ASSERT_FALSE(test::WarningLog::lines().isEmpty());
    EXPECT_TRUE(test::WarningLog::lines().first().startsWith(
        QStringLiteral("venkal.home Failed to decode expression analytics: ")));

    // A rebuild from the history saves over the value; the original is still kept.
    const ExpressionAnalyticsSnapshot rebuilt = store.load({ historyEntry(QDateTime::currentDateTime(), 1, 1) });
    EXPECT_EQ(stored(kV3), rebuilt);
    ASSERT_EQ(asideKeys().size(), 1);
    EXPECT_EQ(defaults->dataValue(asideKeys().first()), unreadable);
}

TEST_F(ExpressionAnalyticsStoreTest, TheStoredFormRoundTripsAndBadTypesVoidIt)
{
    ExpressionAnalyticsSnapshot snapshot = statistics(today, 2, 9);
    snapshot.agentDailyBuckets = { { kActionsAgent, today.startOfDay(), 2, 9, 1.5 } };
    snapshot.translationOutputAnalytics->deliveries = { { QUuid::createUuid(), today.startOfDay(), 3, 4, std::nullopt } };
    EXPECT_EQ(ExpressionAnalyticsStore::decode(ExpressionAnalyticsStore::encode(snapshot)), snapshot);

    // Older values without counters read as absent counters; nulls at the top count as missing.
    const auto old = ExpressionAnalyticsStore::decode(R"({"totalSessionCount":null,"other":1})");
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->translationOutputAnalytics);
    for (const char* bad : { R"({"totalSessionCount":"3"})", R"({"dailyBuckets":[{"dayStart":0,"sessionCount":1,"totalOutputUnits":1}]})",
             R"({"agentDailyBuckets":[{"agentID":null,"dayStart":0,"sessionCount":1,"totalOutputUnits":1,"totalRecordingSeconds":0}]})",
             R"({"translationOutputAnalytics":{}})" }) {
        EXPECT_FALSE(ExpressionAnalyticsStore::decode(bad)) << bad;
    }
}

} // namespace
} // namespace venkal
