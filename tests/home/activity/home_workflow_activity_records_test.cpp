#include "app/home/home_savings_observation.h"
#include "app/home/home_workflow_destination.h"
#include "app/localization/interface_language.h"
#include "home/activity/content_action_flow_history_repair.h"
#include "home/activity/home_workflow_activity_store.h"
#include "home/home_data_service.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/home_scoped_data.h"
#include "app/home/home_workflow_activity_projection_tracker.h"
#include "platform/system/files/user_defaults.h"
#include "tests/home/home_test_entries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using home_test::kActionsAgent;
using home_test::kBerlin;
using home_test::kDictationAgent;
using State = VoiceCommandEffectState;

TEST(HomeWorkflowActivityPreview, AVoiceCommandRunCountsOnceAndOnlyWithAnOutcomeCreatedOrAccepted)
{
    HomeWorkflowActivityStore store(UserDefaults::standard());
    const QDateTime now = QDateTime::currentDateTime();
    const QString run = QUuid::createUuid().toString();
    for (const State state : { State::prepared, State::dispatching, State::failedBeforeWrite, State::failed,
             State::outcomeUnknown, State::cancelled }) {
        EXPECT_FALSE(store.recordPreviewCompletion(run, { state, State::failed }, kActionsAgent, now).didRecord);
    }
    EXPECT_FALSE(store.recordPreviewCompletion(run, {}, kActionsAgent, now).didRecord);
    EXPECT_EQ(store.load().successfulRunCount, 0);

    const auto accepted = store.recordPreviewCompletion(run, { State::failed, State::accepted }, kActionsAgent, now);
    ASSERT_TRUE(accepted.didRecord);
    EXPECT_EQ(accepted.snapshot.recordedSuccessfulRunIDs,
        QList<QUuid> { HomeSavingsObservation::localID(run, QStringLiteral("run")) });
    // Again, also from a store made anew as after a restart.
    HomeWorkflowActivityStore restarted(UserDefaults::standard());
    EXPECT_FALSE(restarted.recordPreviewCompletion(run, { State::created }, kActionsAgent, now).didRecord);
    EXPECT_EQ(restarted.load().successfulRunCount, 1);
}

TEST(HomeWorkflowActivityRecords, TypedIntentAndDestinationRoundTripAndAnUnknownOneCostsItsActivity)
{
    const std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    HomeWorkflowActivityStore store(defaults);
    const QUuid run = QUuid::createUuid();
    store.recordSuccessfulRun(run, QDateTime::currentDateTime(), kActionsAgent, QStringLiteral("Lunch"));
    const QString key = HomeWorkflowActivityStore::storageKey();
    QJsonObject root = QJsonDocument::fromJson(*defaults->dataValue(key)).object();
    QJsonArray activities = root.value("recentActivities").toArray();
    QJsonObject typed = activities.at(0).toObject();
    typed.insert("intentCategory", "email_draft");
    typed.insert("destination", "appleMail");
    QJsonObject unknown = typed;
    unknown.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    unknown.insert("destination", "outlook");
    root.insert("recentActivities", QJsonArray { typed, unknown });
    defaults->set(key, QJsonDocument(root).toJson(QJsonDocument::Compact));

    const HomeWorkflowActivitySnapshot loaded = store.load();
    ASSERT_EQ(loaded.recentActivities.size(), 1);
    EXPECT_EQ(loaded.recentActivities[0].intentCategory, VoiceWorkflowIntentCategory::emailDraft);
    EXPECT_EQ(loaded.recentActivities[0].destination, HomeWorkflowDestination::appleMail);
    // The raw values are written back as they were.
    const QJsonObject written
        = QJsonDocument::fromJson(HomeWorkflowActivityStore::encode(loaded)).object().value("recentActivities")[0].toObject();
    EXPECT_EQ(written.value("intentCategory"), QJsonValue("email_draft"));
    EXPECT_EQ(written.value("destination"), QJsonValue("appleMail"));
}

TEST(HomeWorkflowActivityRecords, DiagnosticsAreClampedAndAnIncompleteOneCostsItsActivity)
{
    const std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    HomeWorkflowActivityStore store(defaults);
    store.recordSuccessfulRun(QUuid::createUuid(), QDateTime::currentDateTime(), kActionsAgent, QStringLiteral("Lunch"));
    const QString key = HomeWorkflowActivityStore::storageKey();
    QJsonObject root = QJsonDocument::fromJson(*defaults->dataValue(key)).object();
    const QJsonObject base = root.value("recentActivities").toArray().at(0).toObject();
    const auto with = [&](const QJsonObject& diagnostics) {
        QJsonObject activity = base;
        activity.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        activity.insert("diagnostics", diagnostics);
        return activity;
    };
    const QJsonObject clamped = with({ { "endToEndMilliseconds", -4 }, { "resultCount", 0 }, { "llmMilliseconds", -5 },
        { "backendMilliseconds", 12 }, { "cloudSTTProvider", "elevenLabs" } });
    root.insert("recentActivities",
        QJsonArray { clamped, with({ { "endToEndMilliseconds", 3 } }),
            with({ { "endToEndMilliseconds", 3 }, { "resultCount", 1 }, { "cloudSTTProvider", "whisper" } }) });
    defaults->set(key, QJsonDocument(root).toJson(QJsonDocument::Compact));

    const HomeWorkflowActivitySnapshot loaded = store.load();
    ASSERT_EQ(loaded.recentActivities.size(), 1);
    ASSERT_TRUE(loaded.recentActivities[0].diagnostics);
    const HomeWorkflowActivityDiagnostics& diagnostics = *loaded.recentActivities[0].diagnostics;
    EXPECT_EQ(diagnostics.endToEndMilliseconds, 0);
    EXPECT_EQ(diagnostics.resultCount, 1);
    EXPECT_EQ(diagnostics.llmMilliseconds, 0);
    EXPECT_EQ(diagnostics.backendMilliseconds, 12);
    EXPECT_FALSE(diagnostics.sttMilliseconds);
    EXPECT_EQ(diagnostics.cloudSTTProvider, HomeWorkflowCloudSTTProvider::elevenLabs);
    EXPECT_EQ(store.load(), loaded);
}

// The system destinations are named as this desktop's places; the others keep their names.
TEST(HomeWorkflowDestination, TheDesktopDestinationsAreTitledAsTheDesktopsPlaces)
{
    using Destination = HomeWorkflowDestination;
    using Language = InterfaceLanguage;
    EXPECT_EQ(home_workflow_destination::title(Destination::appleMail, Language::english), QStringLiteral("Mail drafts"));
    EXPECT_EQ(home_workflow_destination::title(Destination::appleNotes, Language::english), QStringLiteral("Notes"));
    EXPECT_EQ(home_workflow_destination::title(Destination::appleReminders, Language::english), QStringLiteral("Tasks"));
    EXPECT_EQ(home_workflow_destination::title(Destination::appleCalendar, Language::english), QStringLiteral("Calendar"));
    EXPECT_EQ(home_workflow_destination::title(Destination::appleReminders, Language::german), QStringLiteral("Aufgaben"));
    EXPECT_EQ(home_workflow_destination::title(Destination::appleCalendar, Language::korean), QStringLiteral("캘린더"));
    EXPECT_EQ(home_workflow_destination::title(Destination::remote, Language::japanese), QStringLiteral("接続先アプリ"));
    EXPECT_EQ(home_workflow_destination::title(Destination::things, Language::chinese), QStringLiteral("Things 3"));
    for (const Destination destination : allCases<Destination>()) {
        for (const Language language : allCases<Language>()) {
            const QString title = home_workflow_destination::title(destination, language);
            EXPECT_FALSE(title.isEmpty());
            EXPECT_FALSE(title.contains(QStringLiteral("Apple"))) << title.toStdString();
        }
    }
    EXPECT_EQ(rawValue(Destination::appleReminders), QStringLiteral("appleReminders"));
}

TEST(ContentActionFlowHistoryRepair, OnlyBareContentActionActivitiesMendTheirWorkflowEntries)
{
    const QDateTime now = QDateTime::currentDateTime();
    ExpressionHistoryEntry bare = home_test::historyEntry(now, 3, 1, kActionsAgent, QStringLiteral("workflow"));
    ExpressionHistoryEntry withDestination = home_test::historyEntry(now, 3, 1, kActionsAgent, QStringLiteral("workflow"));
    ExpressionHistoryEntry alreadyInput = home_test::historyEntry(now, 3, 1, kActionsAgent, QStringLiteral("input"));
    ExpressionHistoryEntry otherAgent = home_test::historyEntry(now, 3, 1, kDictationAgent, QStringLiteral("workflow"));
    ExpressionHistoryEntry noFlowKind = home_test::historyEntry(now, 3, 1, kActionsAgent, QString());

    HomeWorkflowActivitySnapshot snapshot;
    const auto activity = [&](const ExpressionHistoryEntry& entry, const QUuid& agent) {
        HomeWorkflowActivity value;
        value.id = entry.id;
        value.completedAt = now;
        value.agentID = agent;
        return value;
    };
    snapshot.recentActivities = { activity(bare, kActionsAgent), activity(withDestination, kActionsAgent),
        activity(alreadyInput, kActionsAgent), activity(otherAgent, kActionsAgent), activity(noFlowKind, kActionsAgent) };
    snapshot.recentActivities[1].destination = HomeWorkflowDestination::appleNotes;
    const QList<ExpressionHistoryEntry> history { bare, withDestination, alreadyInput, otherAgent, noFlowKind };

    const ContentActionFlowHistoryRepair::Result result
        = ContentActionFlowHistoryRepair::repair(history, snapshot, kActionsAgent);
    EXPECT_EQ(result.repairedEntryIDs, QSet<QUuid> { bare.id });
    ASSERT_EQ(result.historyEntries.size(), 5);
    EXPECT_EQ(result.historyEntries[0].flowKind, AgentFlowKind::input);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(result.historyEntries[i], history[i]) << i;

    // No bare activity of the assistant: nothing changes.
    snapshot.recentActivities[0].intentCategory = VoiceWorkflowIntentCategory::note;
    snapshot.recentActivities.removeAt(2);
    snapshot.recentActivities.removeAt(2);
    snapshot.recentActivities.removeAt(2);
    const auto untouched = ContentActionFlowHistoryRepair::repair(history, snapshot, kActionsAgent);
    EXPECT_TRUE(untouched.repairedEntryIDs.isEmpty());
    EXPECT_EQ(untouched.historyEntries, history);
}

// The account's reload mends the history before the statistics read it: the bare activity
// leaves the recent list and its run stays counted.
TEST(ContentActionFlowHistoryRepair, TheReloadPublishesTheMendedHistory)
{
    HomeDataService home(UserDefaults::standard());
    const ExpressionHistoryEntry filed
        = home_test::historyEntry(QDateTime::currentDateTime(), 3, 1, kActionsAgent, QStringLiteral("workflow"));
    ASSERT_TRUE(home.activity().recordSuccessfulRun(filed.id, filed.createdAt, kActionsAgent, QStringLiteral("text")).didRecord);

    const HomeScopedData data = home.reloadScopedUserData({ filed }, ExpressionWorkspace::defaultWorkspace());
    ASSERT_TRUE(data.repairedHistory);
    ASSERT_EQ(data.repairedHistory->size(), 1);
    EXPECT_EQ(data.repairedHistory->first().flowKind, AgentFlowKind::input);
    EXPECT_TRUE(data.workflowActivity.recentActivities.isEmpty());
    EXPECT_EQ(data.workflowActivity.successfulRunCount, 1);
    EXPECT_EQ(home.activity().load(), data.workflowActivity);
    // The mended entry counts as an input session of its assistant.
    EXPECT_EQ(data.expressionAnalytics.overallSummary(kActionsAgent).sessionCount, 1);

    EXPECT_FALSE(home.reloadScopedUserData(*data.repairedHistory, ExpressionWorkspace::defaultWorkspace()).repairedHistory);
}

TEST(HomeWorkflowActivityProjectionTracker, FinishingARunRemovesOnlyItsScope)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    HomeWorkflowActivityProjectionTracker tracker;
    tracker.scopesByRunID.insert(first, { QStringLiteral("firebase.a.live"), kActionsAgent });
    tracker.scopesByRunID.insert(second, { QStringLiteral("firebase.a.live"), std::nullopt });
    const HomeWorkflowActivityProjectionTracker before = tracker;
    tracker.finish(QUuid::createUuid());
    EXPECT_EQ(tracker, before);
    tracker.finish(first);
    EXPECT_EQ(tracker.scopesByRunID.keys(), QList<QUuid> { second });
}

TEST(HomeWorkflowActivitySummaries, WindowedCountsAndTrendsReadTheAssistantsDays)
{
    const auto day = [](int month, int dayOfMonth) { return QDate(2024, month, dayOfMonth).startOfDay(kBerlin); };
    HomeWorkflowActivitySnapshot snapshot;
    snapshot.agentDailyBuckets = { { kActionsAgent, day(3, 24), 1 }, { kActionsAgent, day(3, 25), 2 },
        { kDictationAgent, day(3, 28), 7 }, { kActionsAgent, day(3, 31), 4 }, { kActionsAgent, day(4, 1), -3 },
        { kActionsAgent, day(4, 2), 8 } };
    // Today is 1 April, the week 26 March to 1 April with the 23-hour 31 March; the week
    // before it 19 to 25 March. A negative count adds nothing.
    const QDateTime now = QDateTime(QDate(2024, 4, 1), QTime(9, 0), kBerlin);
    EXPECT_EQ(snapshot.successfulRunSummary(kActionsAgent, 7, 0, kBerlin, now), 4);
    EXPECT_EQ(snapshot.successfulRunSummary(kActionsAgent, 7, -2, kBerlin, now), 4);
    EXPECT_EQ(snapshot.successfulRunSummary(kActionsAgent, 7, 1, kBerlin, now), 1 + 2);
    EXPECT_EQ(snapshot.successfulRunSummary(kActionsAgent, 1, 1, kBerlin, now), 4);
    EXPECT_EQ(snapshot.successfulRunSummary(kActionsAgent, 0, 0, kBerlin, now), 0);
    EXPECT_EQ(snapshot.agentAllTimeTrendValues(kDictationAgent), (QList<HomeTrendValue> { { day(3, 28), 7 } }));
    EXPECT_EQ(snapshot.agentAllTimeTrendValues(kActionsAgent).size(), 5);
    EXPECT_TRUE(snapshot.agentAllTimeTrendValues(QUuid::createUuid()).isEmpty());
}

} // namespace
} // namespace venkal
