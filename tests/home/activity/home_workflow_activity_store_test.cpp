#include "home/activity/home_workflow_activity_store.h"

#include "app/assistants/text/expression_json_values.h"
#include "platform/linux/json_user_defaults.h"
#include "platform/system/files/user_defaults.h"
#include "tests/support/runner/test_wait.h"
#include "tests/home/home_test_entries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_test::kActionsAgent;

const QString kActivityKey = QStringLiteral("venkal.home-workflow-activity.v1");
const QString kActivityAccount = QStringLiteral("firebase.uid-7.live");

class HomeWorkflowActivityStoreTest : public ::testing::Test {
protected:
    QStringList asideKeys() const { return defaults->keys().filter(QStringLiteral(".corrupt-")); }

    std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    HomeWorkflowActivityStore store { defaults };
    const QDateTime now = QDateTime::currentDateTime();
};

TEST_F(HomeWorkflowActivityStoreTest, ARunCountsOncePerIdAndItsTopicIsCutAt48Graphemes)
{
    const QUuid run = QUuid::createUuid();
    // 50 clusters of a letter and a combining mark that no letter composes with (the stored text
    // is composed): 100 code units, 50 graphemes.
    const QString topic = QString(QStringLiteral("q\u0301")).repeated(50);
    const auto first = store.recordSuccessfulRun(run, now, kActionsAgent, topic);
    ASSERT_TRUE(first.didRecord);
    EXPECT_EQ(first.snapshot.successfulRunCount, 1);
    EXPECT_EQ(first.snapshot.firstSuccessfulRunAt, now);
    ASSERT_EQ(first.snapshot.recentActivities.size(), 1);
    EXPECT_EQ(first.snapshot.recentActivities[0].outcomePreview,
        QString(QStringLiteral("q\u0301")).repeated(47) + QChar(0x2026));
    ASSERT_EQ(first.snapshot.agentDailyBuckets.size(), 1);
    EXPECT_EQ(first.snapshot.agentDailyBuckets[0].dayStart, now.date().startOfDay());

    const auto again = store.recordSuccessfulRun(run, now.addSecs(5), kActionsAgent, topic);
    EXPECT_FALSE(again.didRecord);
    EXPECT_EQ(again.snapshot, first.snapshot);

    // Removing the activity keeps the run counted: it cannot count again.
    store.removeRecentActivities({ run });
    EXPECT_FALSE(store.recordSuccessfulRun(run, now, kActionsAgent, topic).didRecord);
    EXPECT_EQ(store.load().successfulRunCount, 1);
}

// One activity this build cannot read costs only itself: the count, the buckets and the replay
// list survive, and the original bytes are kept aside once.
// A recorded run's activity is described once it is listed: its kind and destination stored and
// read back; an unlisted run changes nothing, and a value not given keeps the one held.
TEST_F(HomeWorkflowActivityStoreTest, AListedActivityIsDescribedAndKeepsWhatIsNotGiven)
{
    const QUuid run = QUuid::createUuid();
    ASSERT_TRUE(store.recordSuccessfulRun(run, now, kActionsAgent, QStringLiteral("Dentist")).didRecord);
    const HomeWorkflowActivitySnapshot described
        = store.describeRecentActivity(run, VoiceWorkflowIntentCategory::other, HomeWorkflowDestination::appleCalendar);
    ASSERT_EQ(described.recentActivities.size(), 1);
    EXPECT_EQ(described.recentActivities.first().intentCategory, std::optional(VoiceWorkflowIntentCategory::other));
    EXPECT_EQ(described.recentActivities.first().destination, std::optional(HomeWorkflowDestination::appleCalendar));
    EXPECT_EQ(HomeWorkflowActivityStore(defaults).load(), described) << "stored as described";

    EXPECT_EQ(store.describeRecentActivity(QUuid::createUuid(), VoiceWorkflowIntentCategory::note, std::nullopt), described);
    const HomeWorkflowActivitySnapshot kept = store.describeRecentActivity(run, VoiceWorkflowIntentCategory::note, std::nullopt);
    EXPECT_EQ(kept.recentActivities.first().intentCategory, std::optional(VoiceWorkflowIntentCategory::note));
    EXPECT_EQ(kept.recentActivities.first().destination, std::optional(HomeWorkflowDestination::appleCalendar));

    // Timings are stored cleaned: no negative duration, at least one result; none given keeps them.
    HomeWorkflowActivityDiagnostics timings;
    timings.endToEndMilliseconds = -40;
    timings.llmMilliseconds = -3;
    timings.resultCount = 0;
    const HomeWorkflowActivitySnapshot timed = store.describeRecentActivity(run, std::nullopt, std::nullopt, timings);
    HomeWorkflowActivityDiagnostics cleaned;
    cleaned.endToEndMilliseconds = 0;
    cleaned.llmMilliseconds = 0;
    cleaned.resultCount = 1;
    EXPECT_EQ(timed.recentActivities.first().diagnostics, std::optional(cleaned));
    EXPECT_EQ(HomeWorkflowActivityStore(defaults).load().recentActivities.first().diagnostics, std::optional(cleaned));
    EXPECT_EQ(store.describeRecentActivity(run, std::nullopt, std::nullopt).recentActivities.first().diagnostics,
        std::optional(cleaned));
}

TEST_F(HomeWorkflowActivityStoreTest, AnUnreadableActivityIsLeftOutAndTheRestKept)
{
    const QUuid counted = QUuid::createUuid();
    const auto recorded = store.recordSuccessfulRun(counted, now, kActionsAgent, QStringLiteral("Mail to Ana"));
    ASSERT_TRUE(recorded.didRecord);
    QJsonObject root = QJsonDocument::fromJson(*defaults->dataValue(kActivityKey)).object();
    QJsonArray activities = root.value(QStringLiteral("recentActivities")).toArray();
    activities.append(QJsonObject { { QStringLiteral("id"), 42 }, { QStringLiteral("completedAt"), 0 } });
    root.insert(QStringLiteral("recentActivities"), activities);
    const QByteArray original = QJsonDocument(root).toJson(QJsonDocument::Compact);
    defaults->set(kActivityKey, original);

    const HomeWorkflowActivitySnapshot loaded = store.load();
    EXPECT_EQ(loaded, recorded.snapshot);
    EXPECT_EQ(store.load(), loaded);
    ASSERT_EQ(asideKeys().size(), 1);
    EXPECT_EQ(defaults->dataValue(asideKeys().first()), original);

    // The counted run stays counted; a new one adds to the count.
    EXPECT_FALSE(store.recordSuccessfulRun(counted, now, kActionsAgent, {}).didRecord);
    const auto next = store.recordSuccessfulRun(QUuid::createUuid(), now, kActionsAgent, {});
    EXPECT_EQ(next.snapshot.successfulRunCount, 2);
    EXPECT_EQ(next.snapshot.recordedSuccessfulRunIDs.size(), 2);
}

TEST_F(HomeWorkflowActivityStoreTest, AScopeNeverTakesTheBareKeyButCopiesItsEarlierNamespace)
{
    store.recordSuccessfulRun(QUuid::createUuid(), now, kActionsAgent, {});
    const QByteArray bare = *defaults->dataValue(kActivityKey);

    store.setNamespace(QStringLiteral(" ") + kActivityAccount, std::nullopt);
    EXPECT_EQ(store.load(), HomeWorkflowActivitySnapshot::empty());
    EXPECT_FALSE(defaults->contains(kActivityKey + QStringLiteral(".session.") + kActivityAccount));
    EXPECT_EQ(defaults->dataValue(kActivityKey), bare);

    const QString earlier = QStringLiteral("firebase.uid-7.test");
    defaults->set(kActivityKey + QStringLiteral(".session.") + earlier, bare);
    store.setNamespace(kActivityAccount, earlier);
    EXPECT_EQ(store.load().successfulRunCount, 1);
    EXPECT_EQ(defaults->dataValue(kActivityKey + QStringLiteral(".session.") + kActivityAccount), bare);
    EXPECT_EQ(defaults->dataValue(kActivityKey + QStringLiteral(".session.") + earlier), bare);
}

// A run counted as its last item settles lets its parked snapshot go: the count is on disk at once,
// not after the defaults' delay (an hour here, so only the store's own request can write it), where
// a kill would lose the count with the snapshot already gone.
TEST(HomeWorkflowActivityOnDisk, ACountedRunIsOnDiskWithoutTheDefaultsDelay)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString domain = QStringLiteral("com.example.activity");
    auto live = std::make_shared<JsonUserDefaults>(domain, folder.path(), std::chrono::hours(1));
    HomeWorkflowActivityStore store { live };
    const auto counted = [&] {
        return HomeWorkflowActivityStore(std::make_shared<JsonUserDefaults>(domain, folder.path())).load().successfulRunCount;
    };
    for (int run = 1; run <= 2; ++run) {
        ASSERT_TRUE(store.recordPreviewCompletion(QUuid::createUuid().toString(), { VoiceCommandEffectState::created },
                             kActionsAgent, QDateTime::currentDateTimeUtc())
                        .didRecord);
        EXPECT_TRUE(testing::waitUntil([&] { return counted() == run; }, "the counted run on disk")) << run;
    }
}

} // namespace
} // namespace venkal
