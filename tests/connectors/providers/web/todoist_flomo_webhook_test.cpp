#include "app/localization/interface_language.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {
namespace {

using Case = MCPClientManagerError::Case;
using testing::LoopbackHttpRequest;
using testing::LoopbackHttpResponse;

QJsonObject jsonBody(const LoopbackHttpRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// --- Todoist ---------------------------------------------------------------------------------

class TodoistTest : public testing::WebProviderTest { };

TEST_F(TodoistTest, TaskBodyClampsPriorityAndPicksTheDueArgument)
{
    struct Row {
        QMap<QString, QString> arguments;
        QJsonObject expected;
    };
    const QList<Row> rows {
        { { { "title", "Buy milk" }, { "priority", "7" } }, { { "content", "Buy milk" }, { "priority", 4 } } },
        { { { "title", "A" }, { "priority", "0" } }, { { "content", "A" }, { "priority", 1 } } },
        { { { "title", "A" }, { "priority", "-2" } }, { { "content", "A" }, { "priority", 1 } } },
        { { { "title", "A" }, { "priority", "3" } }, { { "content", "A" }, { "priority", 3 } } },
        { { { "title", "A" }, { "priority", "high" } }, { { "content", "A" } } },
        { { { "title", "A" }, { "priority", " 2" } }, { { "content", "A" } } },
        { { { "title", "A" }, { "due", "tomorrow" } }, { { "content", "A" }, { "due_string", "tomorrow" } } },
        { { { "title", "A" }, { "due_string", "" }, { "due", "tomorrow" } }, { { "content", "A" } } },
        { { { "title", "A" }, { "notes", "" } }, { { "content", "A" } } },
        { { { "title", "A" }, { "notes", "two lines" } }, { { "content", "A" }, { "description", "two lines" } } },
    };
    for (const Row& row : rows) {
        const QByteArray body = MCPClientManager::todoistTaskBody(candidate("todoist.create_task", row.arguments), "Default");
        EXPECT_EQ(QJsonDocument::fromJson(body).object(), row.expected) << body.toStdString();
    }
}

TEST_F(TodoistTest, OneAuthorisedPostWithTheTokenAndAPreviewOfTheAnswer)
{
    const auto config = connector(VoiceWorkflowConnectorKind::todoistAPI);
    credentials->secrets.insert(config.id, QStringLiteral("  todo-token \n"));
    server.route("POST", "/rest/v2/tasks", [](const LoopbackHttpRequest&) {
        return LoopbackHttpResponse::json(200, R"({"id":"123","content":"Buy milk"})" + QByteArray(300, ' '));
    });
    int authorized = 0;
    auto phase = std::make_shared<MCPDispatchWritePhase>();
    const auto result = run(manager.dispatchTodoist(config, candidate("todoist.create_task", { { "title", "Buy milk" } }),
        QStringLiteral("Default"), countingAuthorization(authorized), phase));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(authorized, 1);
    EXPECT_EQ(m_requestsAtAuthorization, 0);
    EXPECT_TRUE(phase->authorizationGranted());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer todo-token");
    EXPECT_EQ(jsonBody(server.requests().front()).value("content"), "Buy milk");
    EXPECT_EQ(result->destinationName, QStringLiteral("My connector"));
    EXPECT_EQ(result->responsePreview->toUtf8().size(), 160);
    EXPECT_EQ(result->outcome, MCPDispatchResult::Outcome::createdVerified);
    EXPECT_FALSE(result->createdEvidence);
}

TEST_F(TodoistTest, APreviewCutInsideACharacterIsNoneAndAnEmptyAnswerIsEmpty)
{
    const auto config = connector(VoiceWorkflowConnectorKind::todoistAPI);
    credentials->secrets.insert(config.id, QStringLiteral("t"));
    QByteArray answer = QByteArray(159, 'a') + "\xc3\xa9";
    server.route("POST", "/rest/v2/tasks", [&](const LoopbackHttpRequest&) { return LoopbackHttpResponse::json(200, answer); });
    auto result = run(manager.dispatchTodoist(config, candidate("todoist.create_task", { { "title", "A" } }), "D", {}));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->responsePreview);
    answer.clear();
    result = run(manager.dispatchTodoist(config, candidate("todoist.create_task", { { "title", "A" } }), "D", {}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->responsePreview, QString());
}

TEST_F(TodoistTest, FailuresBeforeTheWriteSendNothing)
{
    const auto config = connector(VoiceWorkflowConnectorKind::todoistAPI);
    credentials->secrets.insert(config.id, QStringLiteral("   "));
    auto result = run(manager.dispatchTodoist(config, candidate("todoist.create_task", { { "title", "A" } }), "D", {}));
    EXPECT_EQ(error(result).errorCase(), Case::missingCredential);
    EXPECT_EQ(error(result).text(), QStringLiteral("My connector"));

    credentials->secrets.insert(config.id, QStringLiteral("t"));
    result = run(manager.dispatchTodoist(
        config, candidate("todoist.create_task", { { "title", "A" } }), "D", refusingAuthorization()));
    EXPECT_EQ(error(result).errorCase(), Case::missingConnector);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TodoistTest, AnHTTPErrorCarriesTheStatusAndTheRedactedBodyAndIsNotRetried)
{
    const auto config = connector(VoiceWorkflowConnectorKind::todoistAPI);
    credentials->secrets.insert(config.id, QStringLiteral("t"));
    server.route("POST", "/rest/v2/tasks", [](const LoopbackHttpRequest&) {
        return LoopbackHttpResponse::json(500, R"({"error":"boom","token":"leaked"})");
    });
    const auto result = run(manager.dispatchTodoist(config, candidate("todoist.create_task", { { "title", "A" } }), "D", {}));
    EXPECT_EQ(error(result).errorCase(), Case::httpError);
    EXPECT_EQ(error(result).status(), 500);
    EXPECT_EQ(error(result).body(), QStringLiteral(R"({"error":"boom","token":"[redacted]"})"));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(TodoistTest, TheConnectionTestIsOneReadOnlyRequest)
{
    const auto config = connector(VoiceWorkflowConnectorKind::todoistAPI);
    auto result = run(manager.runTestTodoist(config, InterfaceLanguage::english));
    EXPECT_EQ(error(result).errorCase(), Case::missingCredential);
    EXPECT_TRUE(server.requests().isEmpty());

    credentials->secrets.insert(config.id, QStringLiteral("good"));
    server.route("GET", "/rest/v2/projects", [](const LoopbackHttpRequest& request) {
        return request.header("Authorization") == "Bearer good" ? LoopbackHttpResponse::json(200, "[]")
                                                                 : LoopbackHttpResponse::json(401, R"({"error":"bad token"})");
    });
    result = run(manager.runTestTodoist(config, InterfaceLanguage::english));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, MCPConnectionTestResult::dryRun(QStringLiteral("My connector")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().method, "GET");
    EXPECT_TRUE(server.requests().front().body.isEmpty());

    credentials->secrets.insert(config.id, QStringLiteral("revoked"));
    result = run(manager.runTestTodoist(config, InterfaceLanguage::english));
    EXPECT_EQ(error(result).errorCase(), Case::httpError);
    EXPECT_EQ(error(result).status(), 401);
}

// --- Flomo webhook ----------------------------------------------------------------------------

class FlomoWebhookTest : public testing::WebProviderTest {
protected:
    QString webhook(const QString& path = QStringLiteral("/iwh/SECRETHOOK/abc/")) const { return server.url(path).toString(); }
};

TEST_F(FlomoWebhookTest, TheSecretDecidesTheConnection)
{
    const QString official = MCPClientManager::flomoMCPEndpoint().toString();
    struct Row {
        const char* name;
        QString secret;
        QString endpoint;
        std::optional<FlomoConnection::Kind> kind;
        std::optional<QString> invalidEndpoint;
    };
    const QString host = server.url(QString()).toString();
    const QList<Row> rows {
        { "webhook with blanks", QStringLiteral("  ") + webhook() + QStringLiteral("\n"), QString(), FlomoConnection::Kind::webhook, {} },
        { "webhook path in capitals", webhook(QStringLiteral("/IWH/abc")), QString(), FlomoConnection::Kind::webhook, {} },
        { "no trailing slash", webhook(QStringLiteral("/iwh")), QString(), {}, QStringLiteral("Flomo Incoming Webhook") },
        { "other host", QStringLiteral("https://evil.example/iwh/abc"), QString(), {}, QStringLiteral("Flomo Incoming Webhook") },
        { "user info", QString(host).replace(QStringLiteral("http://"), QStringLiteral("http://me:pw@")) + QStringLiteral("/iwh/abc"),
            QString(), {}, QStringLiteral("Flomo Incoming Webhook") },
        { "token with a colon", QStringLiteral("abc:def"), official, {}, QStringLiteral("Flomo Incoming Webhook") },
        { "token", QStringLiteral("tok"), official, FlomoConnection::Kind::officialMCP, {} },
        { "token, endpoint with a slash", QStringLiteral("tok"), official + QLatin1Char('/'), {},
            QStringLiteral("Flomo official MCP endpoint") },
    };
    for (const Row& row : rows) {
        auto config = connector(VoiceWorkflowConnectorKind::flomoMCP, row.endpoint);
        credentials->secrets.insert(config.id, row.secret);
        const auto connection = run(manager.flomoConnection(config));
        if (row.kind) {
            ASSERT_TRUE(connection) << row.name;
            EXPECT_EQ(connection->kind, *row.kind) << row.name;
        } else {
            ASSERT_FALSE(connection) << row.name;
            EXPECT_EQ(error(connection).errorCase(), Case::invalidEndpoint) << row.name;
            EXPECT_EQ(error(connection).text(), *row.invalidEndpoint) << row.name;
        }
    }

    auto config = connector(VoiceWorkflowConnectorKind::flomoMCP);
    EXPECT_EQ(error(run(manager.flomoConnection(config))).errorCase(), Case::missingCredential);
    // A blank override leaves the saved secret in charge.
    credentials->secrets.insert(config.id, webhook());
    const auto overridden = run(manager.flomoConnection(config, QStringLiteral("   ")));
    ASSERT_TRUE(overridden);
    EXPECT_EQ(overridden->webhook.toString(), webhook());
    EXPECT_EQ(error(run(manager.flomoConnection(connector(VoiceWorkflowConnectorKind::todoistAPI)))).errorCase(),
        Case::missingCredential);
}

TEST_F(FlomoWebhookTest, AnAcceptedMemoIsUnverifiedAndCarriesTheReviewedText)
{
    auto config = connector(VoiceWorkflowConnectorKind::flomoMCP);
    credentials->secrets.insert(config.id, webhook());
    server.route("POST", "/iwh/SECRETHOOK/abc/", [](const LoopbackHttpRequest&) {
        LoopbackHttpResponse response;
        response.status = 204;
        return response;
    });
    ContentActionPreparedReview review;
    review.payload = QStringLiteral("The reviewed text\r\nexactly");
    int authorized = 0;
    const auto result = run(manager.dispatchFlomo(config,
        candidate("flomo.create_memo", { { "content", "something else" } }), std::nullopt, review,
        countingAuthorization(authorized)));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(authorized, 1);
    EXPECT_EQ(m_requestsAtAuthorization, 0);
    EXPECT_EQ(result->outcome, MCPDispatchResult::Outcome::acceptedUnverified);
    EXPECT_EQ(result->responsePreview, QStringLiteral("Flomo accepted the memo submission."));
    EXPECT_FALSE(result->createdEvidence);
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpRequest& sent = server.requests().front();
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_FALSE(sent.header("Authorization"));
    EXPECT_EQ(jsonBody(sent), (QJsonObject { { "content", "The reviewed text\r\nexactly" } }));
}

TEST_F(FlomoWebhookTest, FailuresNeverShowTheWebhookAddress)
{
    auto config = connector(VoiceWorkflowConnectorKind::flomoMCP);
    credentials->secrets.insert(config.id, webhook());
    server.route("POST", "/iwh/SECRETHOOK/abc/", [](const LoopbackHttpRequest&) {
        return LoopbackHttpResponse::json(429, R"({"message":"slow down","authorization":"Bearer abc"})");
    });
    auto result = run(manager.dispatchFlomo(config, candidate("flomo.create_memo", { { "content", "hi" } }), std::nullopt,
        std::nullopt, {}));
    EXPECT_EQ(error(result).errorCase(), Case::httpError);
    EXPECT_EQ(error(result).status(), 429);
    EXPECT_FALSE(error(result).body().contains(QStringLiteral("abc"))) << error(result).body().toStdString();

    server.route("POST", "/iwh/SECRETHOOK/abc/", [](const LoopbackHttpRequest&) { return LoopbackHttpResponse::malformed({}); });
    result = run(manager.dispatchFlomo(config, candidate("flomo.create_memo", { { "content", "hi" } }), std::nullopt,
        std::nullopt, {}));
    ASSERT_FALSE(result);
    for (InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::japanese }) {
        const auto* reportable = result.error().as<ConnectorStoreFailure>();
        const QString text = reportable ? reportable->description : result.error().description();
        EXPECT_FALSE(text.contains(QStringLiteral("SECRETHOOK"))) << text.toStdString();
        (void)language;
    }

    result = run(manager.dispatchFlomo(config, candidate("flomo.other", { { "content", "hi" } }), std::nullopt, std::nullopt, {}));
    EXPECT_EQ(error(result).errorCase(), Case::unsupportedWorkflowCapability);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(FlomoWebhookTest, TheConnectionTestSendsOneTaggedMemo)
{
    auto config = connector(VoiceWorkflowConnectorKind::flomoMCP);
    credentials->secrets.insert(config.id, webhook());
    server.route("POST", "/iwh/SECRETHOOK/abc/", [](const LoopbackHttpRequest&) {
        LoopbackHttpResponse response;
        response.status = 204;
        return response;
    });
    auto result = run(manager.runTestFlomoWebhook(config, InterfaceLanguage::german));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(result->kind, MCPConnectionTestKind::acceptedUnverified);
    EXPECT_EQ(result->entryLabel, MCPConnectionTestEntry::title(InterfaceLanguage::german));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(jsonBody(server.requests().front()).value("content").toString(),
        MCPConnectionTestEntry::title(InterfaceLanguage::german) + "\n\n" + MCPConnectionTestEntry::body(InterfaceLanguage::german)
            + "\n\n" + MCPConnectionTestEntry::tag());

    server.route("POST", "/iwh/SECRETHOOK/abc/", [](const LoopbackHttpRequest&) {
        return LoopbackHttpResponse::json(403, R"({"error":"Bearer sk-12345"})");
    });
    result = run(manager.runTestFlomoWebhook(config, InterfaceLanguage::english));
    EXPECT_EQ(error(result).errorCase(), Case::httpError);
    EXPECT_EQ(error(result).body(), QStringLiteral(R"({"error":"Bearer [redacted]"})"));

    credentials->secrets.insert(config.id, QStringLiteral("a-token"));
    config.endpointURLString = MCPClientManager::flomoMCPEndpoint().toString();
    result = run(manager.runTestFlomoWebhook(config, InterfaceLanguage::english));
    EXPECT_EQ(error(result).text(), QStringLiteral("Flomo Incoming Webhook"));
}

} // namespace
} // namespace venkal
