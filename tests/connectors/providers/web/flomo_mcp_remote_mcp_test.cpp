#include "app/localization/interface_language.h"
#include "connectors/providers/flomo/flomo_memo.h"
#include "connectors/remote-mcp/remote_mcp_reply.h"
#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "connectors/remote-mcp/remote_mcp_tool_fact.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"
#include "tests/support/services/fake_flomo_server.h"
#include "tests/support/services/fake_mcp_server.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace venkal {
namespace {

using Case = MCPClientManagerError::Case;
using testing::FakeMCPServer;

QJsonObject tool(const QString& name, const QJsonObject& inputSchema)
{
    return QJsonObject { { "name", name }, { "description", name }, { "inputSchema", inputSchema } };
}

QJsonObject stringProperties(const QStringList& names, const QStringList& required = {})
{
    QJsonObject properties;
    for (const QString& name : names)
        properties.insert(name, QJsonObject { { "type", "string" } });
    QJsonObject schema { { "type", "object" }, { "properties", properties } };
    if (!required.isEmpty())
        schema.insert("required", QJsonArray::fromStringList(required));
    return schema;
}

QJsonObject textResult(const QJsonObject& payload)
{
    return QJsonObject { { "content",
        QJsonArray { QJsonObject { { "type", "text" }, { "text", QString::fromUtf8(QJsonDocument(payload).toJson()) } } } } };
}

// --- Flomo through its MCP endpoint -----------------------------------------------------------

class FlomoMCPTest : public testing::WebProviderTest {
protected:
    testing::FakeFlomoServer flomo { server };
    FakeMCPServer& mcp = flomo.mcp;
    QHash<QString, QString>& memos = flomo.memos;
    bool& keepsMemos = flomo.keepsMemos;
    VoiceWorkflowConnectorConfig config = connector(VoiceWorkflowConnectorKind::flomoMCP, mcp.endpoint().toString());

    void SetUp() override { credentials->secrets.insert(config.id, QStringLiteral("flomo-token")); }

    MCPClientManager::Outcome<MCPDispatchResult> create(const QString& text, MCPClientManager::AuthorizeWrite authorize = {})
    {
        return run(manager.dispatchFlomo(config, candidate("memo_create", { { "content", text }, { "title", "dropped" }, { "tags", "#a" } }),
            std::nullopt, std::nullopt, std::move(authorize)));
    }
};

TEST_F(FlomoMCPTest, AMemoIsCreatedOnceAndProvedByItsReadBack)
{
    for (FakeMCPServer::AnswerForm form :
        { FakeMCPServer::AnswerForm::json, FakeMCPServer::AnswerForm::eventStream, FakeMCPServer::AnswerForm::openEventStream }) {
        mcp.setAnswerForm(form);
        manager.remoteRuntimeStore()->removeSession(config.id);
        const int before = mcp.callCount("memo_create");
        int authorized = 0;
        const auto result = create(QStringLiteral("hello\r\nworld\n"), countingAuthorization(authorized));
        ASSERT_TRUE(result) << int(form) << " " << result.error().description().toStdString();
        EXPECT_EQ(authorized, 1);
        EXPECT_EQ(mcp.callCount("memo_create"), before + 1);
        EXPECT_EQ(result->outcome, MCPDispatchResult::Outcome::createdVerified);
        ASSERT_TRUE(result->createdEvidence);
        EXPECT_EQ(result->createdEvidence->kind, MCPDispatchCreatedEvidence::Kind::providerObjectID);
        EXPECT_EQ(result->createdEvidence->objectID, QStringLiteral("memo-%1").arg(before + 1));
        EXPECT_EQ(result->createdEvidence->targetContainerID, mcp.endpoint().toString());
        EXPECT_EQ(result->responsePreview, QStringLiteral("Created and verified a Flomo memo."));
        authorized = 0;
    }
    // Only the schema's properties pass; "content" is the memo text, its line breaks normalised.
    const QJsonObject arguments = mcp.calls().first().value("arguments").toObject();
    EXPECT_EQ(arguments, (QJsonObject { { "content", "hello\nworld" }, { "tags", "#a" } }));
}

TEST_F(FlomoMCPTest, TheSessionHeadersFollowTheHandshake)
{
    ASSERT_TRUE(create(QStringLiteral("one")));
    ASSERT_TRUE(create(QStringLiteral("two")));
    EXPECT_EQ(mcp.initializeCount(), 1);
    const testing::LoopbackHttpRequest& first = mcp.requests().first();
    EXPECT_FALSE(first.header("MCP-Session-Id"));
    EXPECT_EQ(first.header("MCP-Protocol-Version"), "2025-11-25");
    EXPECT_EQ(first.header("Accept"), "application/json, text/event-stream");
    const testing::LoopbackHttpRequest& last = mcp.requests().last();
    EXPECT_EQ(last.header("MCP-Session-Id"), "session-1");
    EXPECT_EQ(last.header("MCP-Protocol-Version"), "2025-06-18");
    EXPECT_EQ(last.header("Authorization"), "Bearer flomo-token");
}

TEST_F(FlomoMCPTest, ALostCreateAnswerIsAnUnknownOutcomeAfterOneCreate)
{
    // Applied, then the answer dropped: the read-back cannot know the id, the create is not repeated.
    mcp.dropAnswerOfNextCall("memo_create");
    auto result = create(QStringLiteral("lost"));
    ASSERT_FALSE(result);
    EXPECT_EQ(mcp.callCount("memo_create"), 1);
    EXPECT_EQ(memos.size(), 1);

    // Created, but the read-back's answer is lost: unknown, with the memo's id.
    mcp.dropAnswerOfNextCall("memo_batch_get");
    result = create(QStringLiteral("kept"));
    ASSERT_FALSE(result);
    EXPECT_EQ(error(result).errorCase(), Case::outcomeUnknownWithReference);
    EXPECT_EQ(error(result).text(), QStringLiteral("memo-2"));
    EXPECT_EQ(mcp.callCount("memo_create"), 2);

    // Answered with an id the read-back does not find: unknown, never created.
    keepsMemos = false;
    result = create(QStringLiteral("vanished"));
    ASSERT_FALSE(result);
    EXPECT_EQ(error(result).errorCase(), Case::outcomeUnknownWithReference);
    EXPECT_EQ(error(result).text(), QStringLiteral("memo-3"));
    ASSERT_TRUE(error(result).wrapped());
    EXPECT_EQ(error(result).wrapped()->as<MCPClientManagerError>()->text(),
        QStringLiteral("Flomo readback did not match the created memo identifier and content."));
    EXPECT_EQ(mcp.callCount("memo_create"), 3);
}

TEST_F(FlomoMCPTest, AnExpiredSessionIsDroppedAndTheCreateNotRetried)
{
    ASSERT_TRUE(create(QStringLiteral("one")));
    // The qualification's listing runs first and renews the session; the create itself then
    // meets the expiry.
    mcp.addTool(tool("noop", stringProperties({})), [](const QJsonObject&) { return QJsonObject(); });
    int calls = 0;
    auto expireOnAuthorization = [&]() -> std::optional<ConnectorFailure> {
        ++calls;
        mcp.expireSessions();
        return std::nullopt;
    };
    const auto result = create(QStringLiteral("two"), expireOnAuthorization);
    ASSERT_FALSE(result);
    EXPECT_EQ(error(result).errorCase(), Case::connectorHTTPError);
    EXPECT_EQ(error(result).status(), 404);
    EXPECT_EQ(mcp.callCount("memo_create"), 1);
    EXPECT_FALSE(manager.remoteRuntimeStore()->session(config.id));
    const int handshakes = mcp.initializeCount();
    ASSERT_TRUE(create(QStringLiteral("three")));
    EXPECT_EQ(mcp.initializeCount(), handshakes + 1);
}

TEST_F(FlomoMCPTest, RefusalsBeforeTheWriteSendNoCreate)
{
    auto result = run(manager.dispatchFlomo(config, candidate("memo_other", { { "content", "x" } }), std::nullopt, std::nullopt, {}));
    EXPECT_EQ(error(result).errorCase(), Case::unsupportedWorkflowCapability);
    result = create(QStringLiteral("   "));
    EXPECT_EQ(error(result).text(), QStringLiteral("memo_create"));
    result = create(QStringLiteral("x"), refusingAuthorization());
    EXPECT_EQ(error(result).errorCase(), Case::missingConnector);
    // A webhook address saved as the token is never sent to the server.
    credentials->secrets.insert(config.id, server.url(QStringLiteral("/iwh/abc/")).toString());
    const auto qualified = run(manager.flomoMCPQualification(config, QStringLiteral("   ")));
    EXPECT_FALSE(qualified);
    EXPECT_EQ(mcp.callCount("memo_create"), 0);
}

TEST_F(FlomoMCPTest, QualificationNeedsBothToolsFitForUse)
{
    FakeMCPServer other(server, "/other");
    other.addTool(tool("Memo_Create", stringProperties({ "content" })), [](const QJsonObject&) { return QJsonObject(); });
    auto elsewhere = config;
    // Only the built-in endpoint qualifies.
    elsewhere.endpointURLString = other.endpoint().toString();
    EXPECT_EQ(error(run(manager.flomoMCPQualification(elsewhere))).errorCase(), Case::missingCredential);
    EXPECT_TRUE(run(manager.flomoMCPQualification(config)));
    const auto test = run(manager.runTestFlomo(config, InterfaceLanguage::english));
    ASSERT_TRUE(test);
    EXPECT_EQ(*test, MCPConnectionTestResult::dryRun(QStringLiteral("My connector"), 2));
    EXPECT_EQ(memos.size(), 0);
}

TEST(FlomoMemoTest, ArgumentsIdsAndReadBackMatching)
{
    VoiceWorkflowCandidate candidate;
    candidate.arguments = { { "tags", "#x" }, { "title", "t" }, { "content", "other" } };
    const auto arguments = flomo_memo::createArguments(
        candidate, QStringLiteral(" memo "), QString::fromUtf8(QJsonDocument(stringProperties({ "content", "tags" })).toJson()));
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments, (QJsonObject { { "content", " memo " }, { "tags", "#x" } }));
    candidate.arguments = { { "title", "  " } };
    const auto missing = flomo_memo::createArguments(candidate, QStringLiteral("m"),
        QString::fromUtf8(QJsonDocument(stringProperties({ "content", "title" }, { "title" })).toJson()));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().as<MCPClientManagerError>()->text(), QStringLiteral("memo_create_arguments"));

    EXPECT_EQ(flomo_memo::memoID(textResult({ { "memo_id", " abc " } })), QStringLiteral("abc"));
    EXPECT_FALSE(flomo_memo::memoID(QJsonObject { { "id", 42 } }));

    const QString canonical = flomo_memo::canonicalContent(QStringLiteral("hello\r\nworld\n"));
    EXPECT_EQ(canonical, QStringLiteral("hello\nworld"));
    EXPECT_TRUE(flomo_memo::containsMemo(QJsonObject { { "memo_id", "abc" }, { "content", "hello\r\nworld\n" } }, "abc", canonical));
    EXPECT_FALSE(flomo_memo::containsMemo(QJsonObject { { "memo_id", "abc" }, { "content", "hello\nworld " } }, "abc", canonical));
    EXPECT_TRUE(flomo_memo::containsMemo(QJsonObject { { "memo_id", "zzz" }, { "content", "no" },
                                             { "inner", QJsonArray { QJsonObject { { "id", "abc" }, { "text", "hello\nworld" } } } } },
        "abc", canonical));

    const auto schema = [](const QJsonObject& properties, const QStringList& required) {
        QJsonObject object { { "type", "object" }, { "properties", properties } };
        if (!required.isEmpty())
            object.insert("required", QJsonArray::fromStringList(required));
        return std::optional(QString::fromUtf8(QJsonDocument(object).toJson()));
    };
    const QJsonObject arrayOfStrings { { "type", "array" }, { "items", QJsonObject { { "type", "string" } } } };
    EXPECT_EQ(flomo_memo::readbackArguments(schema({ { "slugs", arrayOfStrings }, { "ids", arrayOfStrings } }, {}), "m1"),
        (QJsonObject { { "slugs", QJsonArray { "m1" } } }));
    EXPECT_FALSE(flomo_memo::readbackArguments(
        schema({ { "slug", QJsonObject { { "type", "string" } } }, { "limit", QJsonObject { { "type", "integer" } } } }, { "limit" }),
        "m1"));
}

// --- Remote MCP ---------------------------------------------------------------------------------

class RemoteMCPTest : public testing::WebProviderTest {
protected:
    FakeMCPServer mcp { server, "/remote" };
    VoiceWorkflowConnectorConfig config = connector(VoiceWorkflowConnectorKind::remoteMCP, mcp.endpoint().toString());
    int created = 0;

    void SetUp() override
    {
        mcp.addTool(tool("create_page", stringProperties({ "content" })), [this](const QJsonObject&) {
            ++created;
            return QJsonObject { { "content", QJsonArray { QJsonObject { { "type", "text" }, { "text", "made" } } } } };
        });
        mcp.addTool(tool("update_page", stringProperties({ "content" })), [](const QJsonObject&) { return QJsonObject(); });
    }

    MCPClientManager::Outcome<MCPDispatchResult> call(const QString& name, MCPClientManager::AuthorizeWrite authorize = {})
    {
        return run(manager.dispatchRemoteMCP(config, candidate(name, { { "content", "x" } }), std::nullopt, std::move(authorize)));
    }
};

TEST_F(RemoteMCPTest, OnlyCreateLikeToolsAreCalledOnce)
{
    int authorized = 0;
    const auto result = call(QStringLiteral("create_page"), countingAuthorization(authorized));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(authorized, 1);
    EXPECT_TRUE(result->responsePreview->contains(QStringLiteral("made")));
    EXPECT_EQ(error(call(QStringLiteral("update_page"))).errorCase(), Case::unsupportedWorkflowCapability);
    EXPECT_EQ(error(call(QStringLiteral("create_note"))).errorCase(), Case::unsupportedWorkflowCapability);
    EXPECT_EQ(mcp.callCount("update_page"), 0);
}

TEST_F(RemoteMCPTest, AServerWithoutSessionsIsServedBareAndAnExpiredSessionIsNeverRetriedForAWrite)
{
    mcp.setRefusesInitialize(true);
    ASSERT_TRUE(call(QStringLiteral("create_page")));
    ASSERT_TRUE(call(QStringLiteral("create_page")));
    EXPECT_EQ(mcp.initializeCount(), 1);
    EXPECT_EQ(manager.remoteRuntimeStore()->session(config.id), RemoteMCPSessionMode::legacyBare());
    EXPECT_FALSE(mcp.requests().last().header("MCP-Session-Id"));
    EXPECT_FALSE(mcp.requests().last().header("MCP-Protocol-Version"));

    mcp.setRefusesInitialize(false);
    manager.remoteRuntimeStore()->removeSession(config.id);
    const auto listed = run(manager.fetchRemoteTools(config));
    ASSERT_TRUE(listed);
    mcp.expireSessions();
    // The listing renews the session once; the write then meets a new expiry and stops there.
    int calls = 0;
    const auto result = call(QStringLiteral("create_page"), [&]() -> std::optional<ConnectorFailure> {
        ++calls;
        mcp.expireSessions();
        return std::nullopt;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(error(result).errorCase(), Case::httpError);
    EXPECT_EQ(error(result).status(), 404);
    EXPECT_EQ(created, 2);
    EXPECT_FALSE(manager.remoteRuntimeStore()->session(config.id));
}

TEST_F(RemoteMCPTest, ToolFactsNeedBothSchemasAndReadTheirHints)
{
    QJsonObject described = tool("create_note", stringProperties({ "content" }));
    described.insert("output_schema", QJsonObject { { "type", "object" } });
    described.insert("annotations", QJsonObject { { "readOnlyHint", "yes" }, { "read_only", true }, { "destructiveHint", false } });
    mcp.addTool(described, [](const QJsonObject&) { return QJsonObject(); });
    const auto facts = run(manager.voiceCommandRemoteToolFacts(config));
    ASSERT_TRUE(facts) << facts.error().description().toStdString();
    ASSERT_EQ(facts->size(), 1);
    EXPECT_EQ(facts->front().name, QStringLiteral("create_note"));
    EXPECT_TRUE(facts->front().annotations.readOnly);
    EXPECT_FALSE(facts->front().annotations.destructive);
    EXPECT_FALSE(facts->front().annotations.idempotent);
    EXPECT_TRUE(facts->front().annotations.openWorld);

    auto disabled = config;
    disabled.isEnabled = false;
    EXPECT_EQ(error(run(manager.voiceCommandRemoteToolFacts(disabled))).errorCase(), Case::missingConnector);
}

TEST_F(RemoteMCPTest, ARefusedHandshakeCachesNothingAndEchoesNoToken)
{
    mcp.setRequiredToken(QStringLiteral("right"));
    credentials->secrets.insert(config.id, QStringLiteral("wrong-secret"));
    const auto listed = run(manager.fetchRemoteTools(config));
    ASSERT_FALSE(listed);
    EXPECT_EQ(error(listed).errorCase(), Case::httpError);
    EXPECT_EQ(error(listed).status(), 401);
    EXPECT_FALSE(error(listed).body().contains(QStringLiteral("wrong-secret"))) << error(listed).body().toStdString();
    EXPECT_FALSE(manager.remoteRuntimeStore()->session(config.id));
    EXPECT_EQ(error(call(QStringLiteral("create_page"))).status(), 401);
    EXPECT_EQ(created, 0);
}

TEST_F(RemoteMCPTest, AppliedThenDroppedIsAFailureAfterOneCall)
{
    mcp.dropAnswerOfNextCall("create_page");
    const auto result = call(QStringLiteral("create_page"));
    ASSERT_FALSE(result);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(mcp.callCount("create_page"), 1);
}

TEST(RemoteMCPRulesTest, ToolNames)
{
    struct Row {
        const char* name;
        bool sideEffect;
        bool createLike;
    };
    for (const Row& row : std::initializer_list<Row> { { "create_page", false, true }, { "createPage", false, true },
             { "CREATE_PAGE", false, true }, { "notion-create-pages", false, true }, { "create_page_from_text", false, true },
             { "createPage2", false, false }, { "create_database_item", false, false }, { "HTMLPageCreate", false, false },
             { "create_and_send_email", true, false }, { "createRunbookPage", true, false }, { "send_draft", true, false },
             { "update_task", true, false }, { "make_todo", false, true }, { "todo_make", false, false }, { "andsend", true, false },
             { "and", false, false }, { "___", false, false }, { "CREATEPAGE", false, false } }) {
        EXPECT_EQ(remote_mcp::remoteToolNameNeedsManualConfirmation(row.name), row.sideEffect) << row.name;
        EXPECT_EQ(remote_mcp::isCreateLikeRemoteToolName(remote_mcp::remoteToolNameTokens(row.name)), row.createLike) << row.name;
    }
}

TEST(RemoteMCPReplyTest, EventStreamsAndEnvelopes)
{
    const RemoteMCPReplyReader reader(QStringLiteral("want"), false);
    const QByteArray stream = "\xEF\xBB\xBF: comment\r\n"
                              "data: {\"jsonrpc\":\"2.0\",\"method\":\"note\"}\r\n\r\n"
                              "data: {\"jsonrpc\":\"2.0\",\"id\":7,\"result\":{}}\n\n"
                              "data: {\"jsonrpc\":\"2.0\",\n"
                              "data: \"id\":\"want\",\"result\":{\"ok\":true}}\r\n\r\n";
    // Every split gives the same reply, as soon as its closing empty line is there.
    for (qsizetype cut = 0; cut < stream.size(); ++cut) {
        const auto partial = reader.read("text/event-stream", stream.left(cut), false);
        EXPECT_FALSE(partial && partial->hasValue() && cut < stream.size() - 2) << cut;
    }
    // Read as it grows, byte by byte, resuming where each read stopped.
    qsizetype resume = 0;
    std::optional<Result<QJsonObject, ConnectorFailure>> grown;
    for (qsizetype size = 1; size <= stream.size() && !grown; ++size)
        grown = reader.read("text/event-stream", stream.left(size), false, &resume);
    ASSERT_TRUE(grown && grown->hasValue());
    EXPECT_EQ(grown->value().value("id"), "want");
    const auto whole = reader.read("Text/Event-Stream; charset=utf-8", stream, false);
    ASSERT_TRUE(whole && whole->hasValue());
    EXPECT_EQ(whole->value().value("result").toObject().value("ok"), true);

    const auto message = [&](const QByteArray& contentType, const QByteArray& body) {
        const auto read = reader.read(contentType, body, true);
        return read->hasValue() ? QString() : read->error().as<MCPClientManagerError>()->text();
    };
    EXPECT_EQ(message("text/plain", "{}"), QStringLiteral("Unsupported MCP response content type."));
    EXPECT_EQ(message("", R"({"jsonrpc":"2.0","id":7,"result":{}})"), QStringLiteral("Expected matching JSON-RPC response."));
    EXPECT_EQ(message("application/json", R"({"jsonrpc":"2.0","id":"want","error":{"code":true,"message":"x"}})"),
        QStringLiteral("Invalid JSON-RPC error envelope."));
    EXPECT_EQ(message("application/json", "[]"), QStringLiteral("Invalid JSON-RPC response envelope."));
    EXPECT_EQ(message("text/event-stream", "data: {\"jsonrpc\":\"2.0\",\"method\":\"x\"}\n\n"),
        QStringLiteral("MCP stream ended before its final response."));
    EXPECT_EQ(message("text/event-stream", "data: word\n\n"), QStringLiteral("Invalid JSON-RPC response envelope."));
    EXPECT_EQ(message("application/json", R"({"jsonrpc":"2.0","id":"want","error":{"code":-32601,"message":"x"}})"), QString());
}

} // namespace
} // namespace venkal
