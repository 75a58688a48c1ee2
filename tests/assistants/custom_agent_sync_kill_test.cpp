#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "assistants/sync/custom_agent_remote_sync.h"
#include "tests/app/home/hub_actions_test_hub.h"
#include "tests/assistants/custom_agent_sync_fixture.h"
#include "tests/support/services/fake_agent_functions.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using State = ExpressionAgentRemoteSyncState;

// A signed-in hub whose file store, in `storeDirectory`, would write a change only an hour later,
// with the assistant sync against the backend at `backendOrigin`.
std::unique_ptr<testing::HubActionsTestHub> startKillableHub(const QString& storeDirectory, const QString& backendOrigin,
    QNetworkAccessManager& network, CustomAgentRemoteSync*& sync)
{
    auto hub = std::make_unique<testing::HubActionsTestHub>(
        [&, storeDirectory, backendOrigin](AppState::Environment& environment, HubServices& services) {
            environment.files = std::make_shared<BackgroundFileStore>(
                storeDirectory, std::chrono::hours(1), QStringLiteral("test-killable-store"));
            auto made = testing::makeAgentSync(network, [backendOrigin](const QString& function) {
                return backendOrigin + QLatin1Char('/') + function;
            });
            sync = made.get();
            services.assistants = std::move(made);
        });
    sync->attach(*hub->hub);
    hub->signIn();
    return hub;
}

// The assistant's sync state in the workspace documents of the folder, read as the file stands.
QString storedSyncState(const QString& storeDirectory, const QUuid& id)
{
    const QDir folder(storeDirectory);
    for (const QString& name : folder.entryList({ QStringLiteral("venkal.expression-workspace.v1*.json") }, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString state
            = testing::agentField(QJsonDocument::fromJson(file.readAll()).object(), id, QStringLiteral("remoteSyncState"));
        if (!state.isEmpty())
            return state;
    }
    return {};
}

// A child run of this program: the hub it starts on the store's folder and the backend its
// parent test handed it, and the assistant's id; none when it runs as no child.
struct ChildHub {
    QUuid id;
    QNetworkAccessManager network;
    CustomAgentRemoteSync* sync = nullptr;
    std::unique_ptr<testing::HubActionsTestHub> hub;
};

std::unique_ptr<ChildHub> childHub()
{
    const QString storeDirectory = qEnvironmentVariable("VENKAL_TEST_AGENT_STORE");
    const QString origin = qEnvironmentVariable("VENKAL_TEST_AGENT_BACKEND");
    const QUuid id = QUuid::fromString(qEnvironmentVariable("VENKAL_TEST_AGENT_ID"));
    if (storeDirectory.isEmpty() || origin.isEmpty() || id.isNull())
        return nullptr;
    auto child = std::make_unique<ChildHub>();
    child->id = id;
    child->hub = startKillableHub(storeDirectory, origin, child->network, child->sync);
    return child;
}

// A backend with its assistant functions and a store folder, shared by a child run of this
// program that is killed and by the restart after it.
class CustomAgentSyncKill : public ::testing::Test {
protected:
    CustomAgentSyncKill() { backend.acceptIDToken(QStringLiteral("agent-token"), QStringLiteral("account-1")); }

    // Starts this test program as a child that runs only `childTest` for the assistant `id`,
    // and kills it once the backend's log holds `line`.
    void killChildAt(const QUuid& id, const QString& childTest, const QString& line)
    {
        ASSERT_TRUE(store.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VENKAL_TEST_AGENT_STORE"), store.path());
        environment.insert(QStringLiteral("VENKAL_TEST_AGENT_BACKEND"), backend.origin().toString());
        environment.insert(QStringLiteral("VENKAL_TEST_AGENT_ID"), id.toString());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=CustomAgentSyncKillChild.") + childTest });
        ASSERT_TRUE(testing::waitUntil([&] { return agents.log().contains(line); }, "the child's write"))
            << agents.log().join(u'|').toStdString();
        child.kill();
        ASSERT_TRUE(testing::waitUntil([&] { return child.state() == QProcess::NotRunning; }, "the child's end"));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }

    // The next start, on the same folder and backend.
    std::unique_ptr<testing::HubActionsTestHub> restart(CustomAgentRemoteSync*& sync)
    {
        return startKillableHub(store.path(), backend.origin().toString(), network, sync);
    }

    testing::VenkalFakeBackend backend;
    testing::FakeAgentFunctions agents { backend };
    QTemporaryDir store;
    QNetworkAccessManager network;
};

// Run only as the child of the test below: saves a new custom assistant and waits to be killed.
TEST(CustomAgentSyncKillChild, DISABLED_SavesAnAssistantUntilKilled)
{
    const std::unique_ptr<ChildHub> child = childHub();
    if (!child)
        GTEST_SKIP() << "only as a child process";
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Standup notes"));
    agent.id = child->id;
    ASSERT_TRUE(child->hub->hub->upsertExpressionAgent(agent));
    // The backend holds the create's answer; the parent kills this process meanwhile.
    testing::waitUntil([] { return false; }, "the parent's kill");
}

TEST_F(CustomAgentSyncKill, AKillWhileTheBackendHoldsTheCreateLosesNothingAndCreatesOnce)
{
    const QUuid id = QUuid::createUuid();
    agents.scriptNext(QStringLiteral("agent_create_with_pending_files"), testing::FakeAgentFunctions::Fault::held);
    ASSERT_NO_FATAL_FAILURE(killChildAt(id, QStringLiteral("DISABLED_SavesAnAssistantUntilKilled"),
        QStringLiteral("agent_create_with_pending_files ") + testing::wireID(id) + QStringLiteral(" -> held")));

    // Killed with the create unanswered, the assistant is on disk, still owed to the backend.
    EXPECT_EQ(storedSyncState(store.path(), id), QStringLiteral("pendingCreate"));

    // The next start finds it on the backend and settles it without a second create.
    CustomAgentRemoteSync* sync = nullptr;
    const std::unique_ptr<testing::HubActionsTestHub> restarted = restart(sync);
    ASSERT_TRUE(restarted->hub->expressionAgent(id)) << "the assistant the killed run saved";
    ASSERT_TRUE(testing::waitUntil(
        [&] { return restarted->hub->expressionAgent(id)->remoteSyncState == State::synced; }, "the pass's confirmation"));
    ASSERT_TRUE(testing::waitUntil([&] { return sync->runningTaskCount() == 0; }, "the pass's end"));
    EXPECT_EQ(agents.createCount(testing::wireID(id)), 1);
    EXPECT_TRUE(agents.log().filter(QStringLiteral("agent_update")).size() == 1) << agents.log().join(u'\n').toStdString();
}

// Run only as the child of the test below: edits the synced assistant whose update the backend
// applies without an answer, and waits to be killed.
TEST(CustomAgentSyncKillChild, DISABLED_EditsAnAssistantUntilKilled)
{
    const std::unique_ptr<ChildHub> child = childHub();
    if (!child)
        GTEST_SKIP() << "only as a child process";
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Weekly report"));
    agent.id = child->id;
    agent.remoteSyncState = State::synced;
    ASSERT_TRUE(testing::waitUntil([&] { return child->sync->runningTaskCount() == 0; }, "the sign-in's pass"));
    AppState& hub = *child->hub->hub;
    ExpressionWorkspace workspace = hub.userData().workspace();
    workspace.agents.append(agent);
    hub.userData().setWorkspace(workspace);
    agent.instructions = QStringLiteral("Keep it short. First.");
    ASSERT_TRUE(hub.upsertExpressionAgent(agent));
    testing::waitUntil([] { return false; }, "the parent's kill");
}

// The backend applied this computer's update and its answer never came; the program was killed
// before anything else was learnt, and the person edits again on the next start before any pass
// could read the backend. The backend's newer copy is this computer's own write: the second
// edit goes over it, one assistant, nothing said of another device.
TEST_F(CustomAgentSyncKill, AnEditAfterAKillThatLostAnUpdatesAnswerIsSentOverTheBackendsCopy)
{
    ExpressionAgent agent = testing::customAgent(QStringLiteral("Weekly report"));
    agents.store(QStringLiteral("account-1"), testing::remoteRecord(agent, QStringLiteral("active")));
    agents.scriptNext(QStringLiteral("agent_update"), testing::FakeAgentFunctions::Fault::closedUnanswered);
    ASSERT_NO_FATAL_FAILURE(killChildAt(agent.id, QStringLiteral("DISABLED_EditsAnAssistantUntilKilled"),
        QStringLiteral("agent_update ") + testing::wireID(agent.id) + QStringLiteral(" -> closed")));
    ASSERT_EQ(agents.records(QStringLiteral("account-1")).size(), 1);
    ASSERT_EQ(agents.records(QStringLiteral("account-1")).first().value(QStringLiteral("instruction")).toString(),
        QStringLiteral("Keep it short. First."));

    // The next start cannot reach the backend's assistants when the person edits again.
    agents.setOutage(true);
    CustomAgentRemoteSync* sync = nullptr;
    const std::unique_ptr<testing::HubActionsTestHub> restarted = restart(sync);
    std::optional<ExpressionAgent> stored = restarted->hub->expressionAgent(agent.id);
    ASSERT_TRUE(stored) << "the assistant the killed run saved";
    stored->instructions = QStringLiteral("Keep it short. First. Second.");
    ASSERT_TRUE(restarted->hub->upsertExpressionAgent(*stored));
    ASSERT_TRUE(testing::waitUntil([&] {
        return restarted->hub->expressionAgent(agent.id)->remoteSyncState == State::failedUpdate && sync->runningTaskCount() == 0;
    }, "the second edit cut off")) << agents.log().join(u'|').toStdString();
    agents.setOutage(false);
    restarted->hub->scheduleRemoteAgentSync();

    ASSERT_TRUE(testing::waitUntil([&] {
        const std::optional<ExpressionAgent> now = restarted->hub->expressionAgent(agent.id);
        return now && now->remoteSyncState == State::synced && sync->runningTaskCount() == 0;
    }, "the second edit sent")) << agents.log().join(u'|').toStdString();
    const QList<QJsonObject> remote = agents.records(QStringLiteral("account-1"));
    ASSERT_EQ(remote.size(), 1);
    EXPECT_EQ(remote.first().value(QStringLiteral("instruction")).toString(), stored->instructions);
    EXPECT_EQ(restarted->hub->userData().workspace().userCustomAgents().size(), 1);
    EXPECT_FALSE(restarted->status().contains(QStringLiteral("another device"))) << restarted->status().toStdString();
}

} // namespace
} // namespace venkal
