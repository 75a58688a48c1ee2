#include "app/home/home_savings_observation.h"
#include "app/home/home_workflow_activity_snapshot.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/workflows/voice_command_plan_values.h"
#include "app/workflows/voice_command_preview_flow_host.h"
#include "home/home_data_service.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub/hub_with_home_data.h"
#include "tests/app/hub_test_environment.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QUuid kCompletionAgentID { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };
const QDateTime kCompletedAt = QDateTime::fromString(QStringLiteral("2026-03-02T10:15:00Z"), Qt::ISODate);

using States = QList<VoiceCommandEffectState>;

// The flow's host over the hub with the program's Home data, as the program wires it.
class HubVoiceCommandCompletionTest : public ::testing::Test {
protected:
    HubVoiceCommandCompletionTest()
    {
        testing::HubWithHomeData made
            = testing::hubWithHomeData(testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle));
        hub = std::move(made.hub);
        home = made.home;
        host = makeVoiceCommandPreviewFlowHost(*hub);
    }

    qint64 agentUsage(const QUuid& id) const
    {
        for (const ExpressionAgent& agent : hub->userData().workspace().agents) {
            if (agent.id == id)
                return agent.usageCount;
        }
        return -1;
    }

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    HomeDataService* home = nullptr;
    std::unique_ptr<AppState> hub;
    std::unique_ptr<VoiceCommandPreviewFlowHost> host;
};

// A confirmed run is stored, shown on the Home page and adds one use of its assistant; the same
// run's result again (a check, a retry) changes none of the three.
TEST_F(HubVoiceCommandCompletionTest, AConfirmedRunCountsOnceOnTheHomePage)
{
    ASSERT_EQ(agentUsage(kCompletionAgentID), 0);
    const States states { VoiceCommandEffectState::created, VoiceCommandEffectState::outcomeUnknown };

    EXPECT_TRUE(host->recordPreviewCompletion(QStringLiteral("run-1"), states, kCompletionAgentID, kCompletedAt));

    const HomeWorkflowActivitySnapshot stored = home->activity().load();
    EXPECT_EQ(stored.successfulRunCount, 1);
    EXPECT_EQ(stored.recordedSuccessfulRunIDs,
        QList<QUuid> { HomeSavingsObservation::localID(QStringLiteral("run-1"), QStringLiteral("run")) });
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot(), stored);
    EXPECT_EQ(agentUsage(kCompletionAgentID), 1);

    EXPECT_FALSE(host->recordPreviewCompletion(
        QStringLiteral("run-1"), { VoiceCommandEffectState::created }, kCompletionAgentID, kCompletedAt.addSecs(30)));
    EXPECT_EQ(home->activity().load().successfulRunCount, 1);
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot().successfulRunCount, 1);
    EXPECT_EQ(agentUsage(kCompletionAgentID), 1);

    // Another run counts on its own.
    EXPECT_TRUE(host->recordPreviewCompletion(
        QStringLiteral("run-2"), { VoiceCommandEffectState::accepted }, std::nullopt, kCompletedAt));
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot().successfulRunCount, 2);
    EXPECT_EQ(agentUsage(kCompletionAgentID), 1);
}

// A run with nothing created or accepted is no success: nothing stored, shown or used, and the
// same run still counts once it has a created outcome.
TEST_F(HubVoiceCommandCompletionTest, ARunWithoutACreatedOrAcceptedOutcomeCountsNothing)
{
    const QList<States> cases {
        {},
        { VoiceCommandEffectState::failed, VoiceCommandEffectState::failedBeforeWrite },
        { VoiceCommandEffectState::outcomeUnknown },
        { VoiceCommandEffectState::prepared, VoiceCommandEffectState::dispatching, VoiceCommandEffectState::cancelled },
    };
    for (const States& states : cases) {
        EXPECT_FALSE(host->recordPreviewCompletion(QStringLiteral("run-1"), states, kCompletionAgentID, kCompletedAt))
            << states.size();
    }
    EXPECT_EQ(home->activity().load().successfulRunCount, 0);
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot().successfulRunCount, 0);
    EXPECT_EQ(agentUsage(kCompletionAgentID), 0);

    EXPECT_TRUE(host->recordPreviewCompletion(
        QStringLiteral("run-1"), { VoiceCommandEffectState::created }, kCompletionAgentID, kCompletedAt));
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot().successfulRunCount, 1);
}

// A hub built without the Home data records nothing and says so.
TEST(HubVoiceCommandCompletionWithoutHome, NothingIsRecorded)
{
    QTemporaryDir storeDir;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    AppState hub(testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle), HubServices {});
    const std::unique_ptr<VoiceCommandPreviewFlowHost> host = makeVoiceCommandPreviewFlowHost(hub);
    EXPECT_FALSE(host->recordPreviewCompletion(
        QStringLiteral("run-1"), { VoiceCommandEffectState::created }, kCompletionAgentID, kCompletedAt));
    EXPECT_EQ(hub.userData().homeWorkflowActivitySnapshot().successfulRunCount, 0);
}

} // namespace
} // namespace venkal
