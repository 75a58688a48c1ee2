#include "account/signin/firebase_authenticated_user.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/text/expression_json_values.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/storage/firebase_local_data_scope.h"
#include "home/home_data_service.h"
#include "home/savings/home_savings_store.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/system/files/user_defaults.h"
#include "tests/app/hub/hub_with_home_data.h"
#include "tests/app/hub_test_environment.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QUuid savingsDictationAgent { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };

// The hub with the program's Home data over the test's own JSON defaults domain.
class HubHomeSavingsTest : public ::testing::Test {
protected:
    HubHomeSavingsTest()
    {
        testing::HubWithHomeData made
            = testing::hubWithHomeData(testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle));
        hub = std::move(made.hub);
        home = made.home;
    }

    static FirebaseAuthenticatedUser user(const QString& uid, bool guest = false)
    {
        return { uid, std::nullopt, std::nullopt, guest };
    }

    // A dictation of 100 words measured at 30 s: 120 s saved.
    static HomeSavingsV1::Observation dictation()
    {
        HomeSavingsV1::Observation observation;
        observation.id = QUuid::createUuid();
        observation.completedAt = QDateTime::currentDateTimeUtc();
        observation.output = { 100, 0 };
        observation.observedSeconds = 30;
        return observation;
    }

    HomeSavingsSummary today() const { return hub->homeSavingsSummary(TarvoTrendWindow::today, QDateTime::currentDateTime()); }
    HomeSavingsSummary allTime() const { return hub->homeSavingsSummary(TarvoTrendWindow::all, QDateTime::currentDateTime()); }

    QTemporaryDir storeDir;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    LifecycleNotices lifecycle;
    HomeDataService* home = nullptr;
    std::unique_ptr<AppState> hub;
};

// A run's savings belong to the account it started under: after the account changed they are
// dropped and the revision stays; every switch and every booking moves the revision.
TEST_F(HubHomeSavingsTest, SavingsAreBookedForTheAccountThatStartedTheRun)
{
    // Signed out: no ledger at all, and a run without an account scope changes nothing.
    EXPECT_FALSE(today().storageAvailable);

    int revision = hub->homeSavingsRevision();
    hub->handleFirebaseSessionChange(user(QStringLiteral("ana")));
    ASSERT_TRUE(hub->firebaseDataNamespace());
    EXPECT_GT(hub->homeSavingsRevision(), revision);
    const QString ana = *hub->firebaseDataNamespace();
    EXPECT_TRUE(defaults->contains(HomeSavingsStore::storageKey(ana)));
    EXPECT_TRUE(today().storageAvailable);

    revision = hub->homeSavingsRevision();
    hub->recordHomeSavings(dictation(), { ana, savingsDictationAgent });
    EXPECT_EQ(hub->homeSavingsRevision(), revision + 1);
    EXPECT_EQ(today().totalSeconds, 120.0);
    EXPECT_EQ(today().contributions.value(HomeTimeSavingsFeature::aiDictation), 120.0);

    // A scope without namespace is a signed-out run: not booked for a signed-in account.
    hub->recordHomeSavings(dictation(), { std::nullopt, savingsDictationAgent });
    EXPECT_EQ(hub->homeSavingsRevision(), revision + 1);

    hub->handleFirebaseSessionChange(user(QStringLiteral("ben")));
    ASSERT_NE(hub->firebaseDataNamespace(), ana);
    revision = hub->homeSavingsRevision();
    hub->recordHomeSavings(dictation(), { ana, savingsDictationAgent });
    EXPECT_EQ(hub->homeSavingsRevision(), revision);
    EXPECT_EQ(allTime().coveredRuns, 0);

    // A guest account takes a run that started signed out.
    hub->handleFirebaseSessionChange(user(QStringLiteral("guest"), true));
    revision = hub->homeSavingsRevision();
    hub->recordHomeSavings(dictation(), { std::nullopt, savingsDictationAgent });
    EXPECT_EQ(hub->homeSavingsRevision(), revision + 1);
    EXPECT_EQ(allTime().coveredRuns, 1);

    // Back to the first account: its ledger as it was.
    hub->handleFirebaseSessionChange(user(QStringLiteral("ana")));
    EXPECT_EQ(allTime().coveredRuns, 1);
    EXPECT_EQ(allTime().totalSeconds, 120.0);
}

// The account's retained dictations are booked once, when its data is first loaded.
TEST_F(HubHomeSavingsTest, TheRetainedDictationsAreImportedOnceWithTheAccountsData)
{
    hub->handleFirebaseSessionChange(user(QStringLiteral("cleo")));
    const QString cleo = *hub->firebaseDataNamespace();
    EXPECT_EQ(home->savings().snapshot()->retainedInputImportCompleted, true);

    ExpressionHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = QDateTime::currentDateTimeUtc().addDays(-2);
    entry.agentID = savingsDictationAgent;
    entry.transcript = QStringLiteral("ten words spoken here");
    entry.outputText = QStringLiteral("one two three four five six seven eight nine ten");
    entry.recordingDurationSeconds = 3.0;
    entry.flowKind = AgentFlowKind::input;
    PipelineTimingSnapshot timing;
    timing.measurementVersion = 5;
    timing.totalDurationSeconds = 2.0;
    entry.pipelineTiming = timing;
    hub->storeRecentExpressions({ entry });
    // A ledger the first load already took: start again as from a history written before it.
    defaults->remove(HomeSavingsStore::storageKey(cleo));

    hub->handleFirebaseSessionChange(user(QStringLiteral("dan")));
    const int revision = hub->homeSavingsRevision();
    hub->handleFirebaseSessionChange(user(QStringLiteral("cleo")));
    EXPECT_GT(hub->homeSavingsRevision(), revision);
    ASSERT_EQ(hub->recentExpressions().size(), 1);
    const HomeSavingsSummary all = allTime();
    EXPECT_EQ(all.coveredRuns, 1);
    EXPECT_EQ(all.totalSeconds, 15.0 - 5.0);
    EXPECT_EQ(all.coverageStart, entry.createdAt);

    hub->handleFirebaseSessionChange(user(QStringLiteral("dan")));
    hub->handleFirebaseSessionChange(user(QStringLiteral("cleo")));
    EXPECT_EQ(allTime().coveredRuns, 1);
}

// A workflow run counts for smart actions only through the workspace's own built-in smart
// actions assistant; a user's assistant that happens to carry that identifier counts as a
// voice command.
TEST_F(HubHomeSavingsTest, AWorkflowRunCountsForSmartActionsOnlyThroughTheBuiltInAssistant)
{
    hub->handleFirebaseSessionChange(user(QStringLiteral("eve")));
    const QString eve = *hub->firebaseDataNamespace();
    const QUuid smartActions = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::smartTranslate);
    const auto feature = [&](bool builtIn) -> std::optional<HomeTimeSavingsFeature> {
        ExpressionWorkspace workspace = hub->userData().workspace();
        for (ExpressionAgent& agent : workspace.agents)
            if (agent.id == smartActions)
                agent.isBuiltIn = builtIn;
        hub->userData().setWorkspace(workspace);
        const qsizetype before = home->savings().snapshot() ? home->savings().snapshot()->runs.size() : 0;
        EXPECT_TRUE(hub->recordWorkflowActivity(QUuid::createUuid(), smartActions, QDateTime::currentDateTimeUtc(),
            QStringLiteral("done"), { eve, smartActions }));
        const auto snapshot = home->savings().snapshot();
        if (!snapshot || snapshot->runs.size() != before + 1)
            return std::nullopt;
        return snapshot->runs.last().feature;
    };
    ASSERT_TRUE(std::any_of(hub->userData().workspace().agents.cbegin(), hub->userData().workspace().agents.cend(),
        [&](const ExpressionAgent& agent) { return agent.id == smartActions && agent.isBuiltIn; }));
    EXPECT_EQ(feature(true), HomeTimeSavingsFeature::smartActions);
    EXPECT_EQ(feature(false), HomeTimeSavingsFeature::vozudiRidi);
}

} // namespace
} // namespace venkal
