#include "connectors/remote-mcp/remote_mcp_reply.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"
#include "tests/support/services/fake_mcp_server.h"

#include <QElapsedTimer>
#include <QJsonArray>

namespace venkal {
namespace {

using testing::FakeMCPServer;
using namespace std::chrono_literals;

// The budgets of a remote MCP reply, shortened so a test can run each one out.
class RemoteMCPBudgetTest : public testing::WebProviderTest {
protected:
    FakeMCPServer mcp { server, "/budgets" };
    VoiceWorkflowConnectorConfig config = connector(VoiceWorkflowConnectorKind::remoteMCP, mcp.endpoint().toString());

    void SetUp() override
    {
        addTool(QStringLiteral("create_page"), QStringLiteral("Creates a page."));
        manager.setRemoteMCPReplyLimits(RemoteMCPReplyLimits { 4096, 16384, 2000, 10000 });
    }

    void addTool(const QString& name, const QString& description)
    {
        const QJsonObject schema { { "type", "object" }, { "properties", QJsonObject { { "content", QJsonObject { { "type", "string" } } } } } };
        mcp.addTool(QJsonObject { { "name", name }, { "description", description }, { "inputSchema", schema } },
            [](const QJsonObject&) { return QJsonObject(); });
    }

    MCPClientManager::Outcome<QList<RemoteTool>> list() { return run(manager.fetchRemoteTools(config)); }

    static QString storeFailure(const MCPClientManager::Outcome<QList<RemoteTool>>& listed)
    {
        if (listed)
            return QStringLiteral("(listed)");
        const auto* failure = listed.error().as<ConnectorStoreFailure>();
        return failure ? failure->description : listed.error().description();
    }
};

TEST_F(RemoteMCPBudgetTest, TheBufferBoundsTheEventBeingReadAndTheTotalBoundsTheWholeStream)
{
    // Three times the buffer of notifications before each reply: read and let go, one at a time.
    mcp.setAnswerForm(FakeMCPServer::AnswerForm::eventStream);
    mcp.setStreamPadding(12000);
    const auto listed = list();
    ASSERT_TRUE(listed) << listed.error().description().toStdString();
    EXPECT_EQ(listed->size(), 1);

    // Past the total the handshake fails on: not a server without sessions, so nothing is cached.
    manager.remoteRuntimeStore()->removeSession(config.id);
    mcp.setStreamPadding(20000);
    EXPECT_EQ(storeFailure(list()), QStringLiteral("MCP response exceeded the cumulative byte budget."));
    EXPECT_FALSE(manager.remoteRuntimeStore()->session(config.id));

    // One message larger than the buffer, as an event and as a JSON body.
    mcp.setStreamPadding(0);
    ASSERT_TRUE(list());
    addTool(QStringLiteral("create_note"), QString(5000, QLatin1Char('d')));
    EXPECT_EQ(storeFailure(list()), QStringLiteral("MCP response exceeded the parser byte budget."));
    mcp.setAnswerForm(FakeMCPServer::AnswerForm::json);
    EXPECT_EQ(storeFailure(list()), QStringLiteral("MCP response exceeded the parser byte budget."));
    // The handshake's session outlives a listing that ran out of budget.
    EXPECT_TRUE(manager.remoteRuntimeStore()->session(config.id));
}

TEST_F(RemoteMCPBudgetTest, ATrickleLivesOnItsBytesUntilTheTotalTimeRunsOut)
{
    // Each reply takes about 0.7 s in pieces 60 ms apart: more than the idle budget in all.
    manager.setRemoteMCPReplyLimits(RemoteMCPReplyLimits { 8LL * 1024 * 1024, 32LL * 1024 * 1024, 300, 3000 });
    mcp.setAnswerForm(FakeMCPServer::AnswerForm::eventStream);
    mcp.setStreamPadding(1000);
    mcp.setTrickle(100, 60ms);
    const auto listed = list();
    ASSERT_TRUE(listed) << listed.error().description().toStdString();

    manager.remoteRuntimeStore()->removeSession(config.id);
    manager.setRemoteMCPReplyLimits(RemoteMCPReplyLimits { 8LL * 1024 * 1024, 32LL * 1024 * 1024, 300, 400 });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(storeFailure(list()), QStringLiteral("MCP response exceeded the total time budget."));
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_FALSE(manager.remoteRuntimeStore()->session(config.id));
}

TEST_F(RemoteMCPBudgetTest, ASilentStreamEndsAfterTheIdleTime)
{
    manager.setRemoteMCPReplyLimits(RemoteMCPReplyLimits { 8LL * 1024 * 1024, 32LL * 1024 * 1024, 300, 20000 });
    mcp.setAnswerForm(FakeMCPServer::AnswerForm::silentEventStream);
    QElapsedTimer clock;
    clock.start();
    const auto listed = list();
    ASSERT_FALSE(listed);
    EXPECT_TRUE(listed.error().as<ConnectorTimedOut>()) << listed.error().description().toStdString();
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(mcp.initializeCount(), 1);
    EXPECT_FALSE(manager.remoteRuntimeStore()->session(config.id));
}

} // namespace
} // namespace venkal
