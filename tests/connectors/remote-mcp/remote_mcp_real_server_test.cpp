// The remote MCP client against MCP servers nobody here wrote: the protocol's reference server
// in its Streamable HTTP mode, and a small server on the protocol SDK's own server classes that
// offers a create tool, answers in event streams and refuses a session id it does not hold.
// Both are installed with npm into the build folder (tests/CMakeLists.txt); without them these
// tests skip and say why. The faults a real server will not produce stay with FakeMCPServer.

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "connectors/remote-mcp/remote_mcp_tool_fact.h"
#include "connectors/tool-catalog/remote_tool_descriptor_fetch_mode.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace venkal {
namespace {

using Case = MCPClientManagerError::Case;

QString installedServersFolder() { return venkal::testing::buildTreePath(QStringLiteral(VENKAL_MCP_TEST_SERVERS)); }

// Why these tests cannot run here, or nothing when they can.
QString missingServers()
{
    if (QStringLiteral(VENKAL_NODE_PROGRAM).isEmpty())
        return QStringLiteral("node and npm were not found when the build was configured (Debian: nodejs, npm)");
    if (!QFileInfo::exists(installedServersFolder() + QStringLiteral("/node_modules/.venkal-lock-sha256")))
        return QStringLiteral("the MCP test servers are not installed in ") + installedServersFolder()
            + QStringLiteral(" (npm ci failed: see the build's warning)");
    return {};
}

// One MCP server in a node process of its own, its output kept line by line.
class NodeServer {
public:
    NodeServer() = default;
    NodeServer(const NodeServer&) = delete;
    NodeServer& operator=(const NodeServer&) = delete;
    ~NodeServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the script with `arguments` and waits for the line that names its port: the first
    // capture of `listening`. Empty on success, else what went wrong with the server's output.
    QString start(const QStringList& arguments, const QRegularExpression& listening, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(installedServersFolder());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] {
            m_pending.append(m_process.readAll());
            qsizetype end = 0;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                m_lines.append(QString::fromUtf8(m_pending.left(end)));
                m_pending.remove(0, end + 1);
            }
        });
        m_process.start(QStringLiteral(VENKAL_NODE_PROGRAM), arguments);
        const bool ready = testing::waitUntil(
            [&] {
                for (const QString& line : std::as_const(m_lines)) {
                    if (const QRegularExpressionMatch match = listening.match(line); match.hasMatch()) {
                        m_port = match.captured(1).toUShort();
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            "the MCP server's listening line");
        if (ready && m_port != 0)
            return {};
        return QStringLiteral("the server did not start: ") + m_lines.join(QLatin1Char('\n'));
    }

    quint16 port() const { return m_port; }
    QUrl endpoint() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(m_port)); }
    // The lines that begin with `prefix`.
    QStringList lines(const QString& prefix) const
    {
        QStringList found;
        for (const QString& line : m_lines) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }

private:
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
    quint16 m_port = 0;
};

// A loopback port nobody listens on right now (the reference server takes its port from PORT).
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

class RealMCPServerTest : public testing::WebProviderTest {
protected:
    void SetUp() override
    {
        if (const QString missing = missingServers(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }

    static QProcessEnvironment nodeEnvironment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The sanitizers' settings are this program's, not node's.
        environment.remove(QStringLiteral("LD_PRELOAD"));
        return environment;
    }

    VoiceWorkflowConnectorConfig remoteConnector(const QUrl& endpoint) const
    {
        VoiceWorkflowConnectorConfig config = connector(VoiceWorkflowConnectorKind::remoteMCP, endpoint.toString());
        config.isEnabled = true;
        return config;
    }
};

// --- The reference server ---------------------------------------------------------------------

class ReferenceMCPServerTest : public RealMCPServerTest {
protected:
    std::unique_ptr<NodeServer> running;

    void SetUp() override
    {
        RealMCPServerTest::SetUp();
        if (IsSkipped())
            return;
        // A port free a moment ago may be taken by the time the server binds it: try another.
        QString failure;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QProcessEnvironment environment = nodeEnvironment();
            environment.insert(QStringLiteral("PORT"), QString::number(freeLoopbackPort()));
            running = std::make_unique<NodeServer>();
            failure = running->start({ QStringLiteral("node_modules/@modelcontextprotocol/server-everything/dist/index.js"),
                                       QStringLiteral("streamableHttp") },
                QRegularExpression(QStringLiteral("listening on port (\\d+)")), environment);
            if (failure.isEmpty())
                return;
        }
        FAIL() << failure.toStdString();
    }
};

TEST_F(ReferenceMCPServerTest, TheHandshakeListingAndACallRunThroughTheExchange)
{
    const NodeServer& mcp = *running;
    const VoiceWorkflowConnectorConfig config = remoteConnector(mcp.endpoint());
    const auto mode = run(manager.remoteSessionMode(config, mcp.endpoint(), QString()));
    ASSERT_TRUE(mode) << mode.error().asConnectorFailure().description().toStdString();
    EXPECT_EQ(mode->kind, RemoteMCPSessionMode::Kind::initialized);
    ASSERT_TRUE(mode->hasSessionID());
    EXPECT_FALSE(mode->protocolVersion.isEmpty());
    EXPECT_EQ(manager.remoteRuntimeStore()->session(config.id), *mode);

    // The listing rides the session the handshake made; the reply is an event stream that the
    // server keeps open after it.
    const QString listID = remote_mcp::newRequestID(QStringLiteral("venkal-tools-list-"));
    const auto listed = run(manager.postJSONRPCOnce(mcp.endpoint(),
        QJsonObject { { "jsonrpc", "2.0" }, { "id", listID }, { "method", "tools/list" }, { "params", QJsonObject() } },
        QString(), *mode, listID));
    ASSERT_TRUE(listed) << listed.error().asConnectorFailure().description().toStdString();
    EXPECT_EQ(listed->value("id").toString(), listID);
    const QList<RemoteTool> tools = remote_mcp::extractTools(*listed);
    const auto echo = std::find_if(tools.cbegin(), tools.cend(), [](const RemoteTool& tool) { return tool.name == "echo"; });
    ASSERT_NE(echo, tools.cend()) << QJsonDocument(*listed).toJson().toStdString();
    EXPECT_TRUE(remote_mcp::schemaHasStringProperty(echo->inputSchemaJSON, QStringLiteral("message")));

    const QString callID = remote_mcp::newRequestID(QStringLiteral("venkal-tools-call-"));
    const auto called = run(manager.postJSONRPCOnce(mcp.endpoint(),
        QJsonObject { { "jsonrpc", "2.0" }, { "id", callID }, { "method", "tools/call" },
            { "params", QJsonObject { { "name", "echo" }, { "arguments", QJsonObject { { "message", "hello there" } } } } } },
        QString(), *mode, callID));
    ASSERT_TRUE(called) << called.error().asConnectorFailure().description().toStdString();
    const QJsonArray content = called->value("result").toObject().value("content").toArray();
    ASSERT_FALSE(content.isEmpty());
    EXPECT_TRUE(content.first().toObject().value("text").toString().contains("hello there"));

    // A JSON-RPC error of a real server is the exchange's own failure, not a reply.
    const QString unknownID = remote_mcp::newRequestID(QStringLiteral("venkal-tools-call-"));
    const auto refused = run(manager.postJSONRPCOnce(mcp.endpoint(),
        QJsonObject { { "jsonrpc", "2.0" }, { "id", unknownID }, { "method", "no/such-method" }, { "params", QJsonObject() } },
        QString(), *mode, unknownID));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().jsonRPC());
    EXPECT_EQ(refused.error().jsonRPC()->code, -32601);
}

TEST_F(ReferenceMCPServerTest, ItsToolsAreOutsideTheCreateOnlyBoundaryAndNothingIsRecorded)
{
    const NodeServer& mcp = *running;
    // The reference server's tools echo, add, toggle and trigger: none creates an item.
    const VoiceWorkflowConnectorConfig config = remoteConnector(mcp.endpoint());
    const auto tools = run(manager.fetchRemoteTools(config));
    ASSERT_TRUE(tools) << tools.error().description().toStdString();
    EXPECT_GT(tools->size(), 3);
    const auto descriptors = run(manager.remoteToolDescriptors(config, std::nullopt, RemoteMCPToolDescriptorFetchMode::fresh));
    ASSERT_FALSE(descriptors);
    EXPECT_EQ(error(descriptors).errorCase(), Case::remoteMCPNoTools);
    EXPECT_FALSE(manager.remoteRuntimeStore()->staleToolCatalog(config.id));

    // The capability facts take every tool that publishes both schemas, whatever its name.
    const auto facts = run(manager.voiceCommandRemoteToolFacts(config));
    ASSERT_TRUE(facts) << facts.error().description().toStdString();
    qsizetype withBothSchemas = 0;
    for (const RemoteTool& tool : *tools)
        withBothSchemas += tool.inputSchema && tool.outputSchema ? 1 : 0;
    EXPECT_EQ(facts->size(), withBothSchemas);
}

// --- A create tool on the SDK's server classes ----------------------------------------------

class SdkMCPServerTest : public RealMCPServerTest {
protected:
    NodeServer mcp;
    VoiceWorkflowConnectorConfig config;

    void SetUp() override
    {
        RealMCPServerTest::SetUp();
        if (IsSkipped())
            return;
        const QString failure = mcp.start({ QStringLiteral("create_note_server.mjs") },
            QRegularExpression(QStringLiteral("^listening (\\d+)$")), nodeEnvironment());
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        config = remoteConnector(mcp.endpoint());
        credentials->secrets.insert(config.id, QStringLiteral("  the-token \n"));
    }

    MCPClientManager::Outcome<MCPDispatchResult> call(const QString& toolName, MCPClientManager::AuthorizeWrite authorize)
    {
        return run(manager.dispatchRemoteMCP(config,
            candidate(toolName, { { "title", "Groceries" }, { "content", "Milk and bread" } }), std::nullopt, std::move(authorize)));
    }

    // The server forgets its sessions, as one that restarted would. Blocking, with deadlines:
    // it runs inside the authorize-write step, which cannot wait on the event loop.
    bool expireSessions() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, mcp.port());
        if (!socket.waitForConnected(10000))
            return false;
        socket.write("POST /expire HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(10000))
            answer.append(socket.readAll());
        return answer.startsWith("HTTP/1.1 204");
    }
};

TEST_F(SdkMCPServerTest, ACreateToolIsCalledOnceAfterTheAuthorizationAndTheFreshListIsRecorded)
{
    int authorized = 0;
    const auto result = call(QStringLiteral("create_note"), [&]() -> std::optional<ConnectorFailure> {
        ++authorized;
        EXPECT_TRUE(mcp.lines(QStringLiteral("call ")).isEmpty());
        return std::nullopt;
    });
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(authorized, 1);
    EXPECT_EQ(result->outcome, MCPDispatchResult::Outcome::createdVerified);
    EXPECT_EQ(result->toolName, QStringLiteral("create_note"));
    ASSERT_TRUE(result->responsePreview);
    EXPECT_TRUE(result->responsePreview->contains(QStringLiteral("created Groceries"))) << result->responsePreview->toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return mcp.lines(QStringLiteral("call ")).size() == 1; }, "the server's call line"));
    const QString line = mcp.lines(QStringLiteral("call ")).first();
    ASSERT_TRUE(line.startsWith(QStringLiteral("call create_note "))) << line.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(line.mid(17).toUtf8()).object(),
        (QJsonObject { { "title", "Groceries" }, { "content", "Milk and bread" } }));
    // The token went trimmed on every request.
    EXPECT_EQ(mcp.lines(QStringLiteral("request ")).size(), mcp.lines(QStringLiteral("request ")).filter("bearer the-token").size());

    // The listing the call made went through the catalog: the create tool, not the send tool.
    const auto recorded = manager.remoteRuntimeStore()->staleToolCatalog(config.id);
    ASSERT_TRUE(recorded);
    ASSERT_EQ(recorded->size(), 1);
    EXPECT_EQ(recorded->front().toolName, QStringLiteral("create_note"));
    EXPECT_EQ(recorded->front().safetyPolicy, VoiceWorkflowActionSafetyPolicy::externalUnknown);
    EXPECT_EQ(recorded->front().serverID, config.id.toString(QUuid::WithoutBraces).toLower());
}

TEST_F(SdkMCPServerTest, ASideEffectToolIsRefusedBeforeTheAuthorizationAndNothingIsCalled)
{
    int authorized = 0;
    const auto result = call(QStringLiteral("send_note"), [&]() -> std::optional<ConnectorFailure> {
        ++authorized;
        return std::nullopt;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(error(result).errorCase(), Case::unsupportedWorkflowCapability);
    EXPECT_EQ(authorized, 0);
    EXPECT_TRUE(mcp.lines(QStringLiteral("request tools/call")).isEmpty());
}

TEST_F(SdkMCPServerTest, AStaleSessionGets404AndTheCallIsNeverRepeated)
{
    ASSERT_TRUE(call(QStringLiteral("create_note"), {}));
    ASSERT_TRUE(testing::waitUntil([&] { return mcp.lines(QStringLiteral("call ")).size() == 1; }, "the first call"));
    const auto session = manager.remoteRuntimeStore()->session(config.id);
    ASSERT_TRUE(session && session->hasSessionID());

    // The server forgets the session between the fresh listing and the call.
    const auto result = call(QStringLiteral("create_note"), [&]() -> std::optional<ConnectorFailure> {
        EXPECT_TRUE(expireSessions());
        return std::nullopt;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(error(result).errorCase(), Case::httpError);
    EXPECT_EQ(error(result).status(), 404);
    EXPECT_EQ(mcp.lines(QStringLiteral("request tools/call")).size(), 2);
    EXPECT_EQ(mcp.lines(QStringLiteral("request tools/call session-unknown")).size(), 1);
    EXPECT_FALSE(manager.remoteRuntimeStore()->session(config.id));
    EXPECT_EQ(mcp.lines(QStringLiteral("call ")).size(), 1);

    // The next call makes a new session first.
    const qsizetype handshakes = mcp.lines(QStringLiteral("request initialize")).size();
    ASSERT_TRUE(call(QStringLiteral("create_note"), {}));
    EXPECT_EQ(mcp.lines(QStringLiteral("request initialize")).size(), handshakes + 1);
    ASSERT_TRUE(testing::waitUntil([&] { return mcp.lines(QStringLiteral("call ")).size() == 2; }, "the third call"));

    // A listing that meets a forgotten session renews it once and lists again.
    ASSERT_TRUE(expireSessions());
    const auto listed = run(manager.fetchRemoteTools(config));
    ASSERT_TRUE(listed) << listed.error().description().toStdString();
    EXPECT_EQ(mcp.lines(QStringLiteral("request tools/list session-unknown")).size(), 1);
    EXPECT_EQ(mcp.lines(QStringLiteral("request initialize")).size(), handshakes + 2);
}

} // namespace
} // namespace venkal
