// The Notion requests against a loopback Notion: the request routine, schemas, the token check
// and connection test, the inbox discovery and the page write with its proof.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/notion/notion_parent.h"
#include "tests/support/services/fake_notion_server.h"
#include "tests/support/services/loopback_provider_hosts.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/connected_app_credential_reading.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Error = MCPClientManagerError;
using testing::FakeNotionServer;
using testing::LoopbackHttpResponse;
using testing::resultOf;

class StoredSecrets final : public ConnectedAppCredentialReading {
public:
    QMap<QUuid, QString> secrets;
    QCoro::Task<std::optional<QString>> loadSecret(QUuid connectorID) override
    {
        const auto found = secrets.constFind(connectorID);
        co_return found == secrets.constEnd() ? std::nullopt : std::optional(*found);
    }
};

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

const Error* connectorError(const ConnectorFailure& failure)
{
    return failure.as<Error>();
}

class NotionRequests : public ::testing::Test {
protected:
    FakeNotionServer notion;
    testing::ScopedLoopbackProviders loopback { notion.server };
    QNetworkAccessManager network;
    std::shared_ptr<StoredSecrets> secrets = std::make_shared<StoredSecrets>();
    MCPClientManager manager { &network, secrets, {} };
    VoiceWorkflowConnectorConfig connector;

    void SetUp() override
    {
        connector.id = QUuid::createUuid();
        connector.kind = VoiceWorkflowConnectorKind::notionAPI;
        connector.displayName = QStringLiteral("Team Notion");
        connector.notionInbox = VoiceWorkflowNotionInbox { QStringLiteral("page_id"),
            QStringLiteral("01234567-89ab-cdef-0123-456789abcdef"), QStringLiteral("Inbox"), std::nullopt };
        secrets->secrets.insert(connector.id, QStringLiteral(" ") + notion.token + QStringLiteral("\n"));
    }

    VoiceWorkflowCandidate candidate(QMap<QString, QString> arguments) const
    {
        VoiceWorkflowCandidate item;
        item.toolName = QStringLiteral("notion.create_page");
        item.arguments = std::move(arguments);
        return item;
    }

    MCPClientManager::Outcome<MCPDispatchResult> write(const VoiceWorkflowCandidate& item,
        std::optional<ContentActionPreparedReview> review = std::nullopt, int* authorized = nullptr,
        std::optional<ConnectorFailure> refusal = std::nullopt, std::shared_ptr<MCPDispatchWritePhase> phase = {})
    {
        return resultOf(manager.dispatchNotion(connector, item, std::nullopt, std::move(review), QStringLiteral("Venkal"),
            [authorized, refusal]() -> std::optional<ConnectorFailure> {
                if (authorized)
                    ++*authorized;
                return refusal;
            },
            std::move(phase)));
    }
};

TEST_F(NotionRequests, RequestCarriesTheExactHeadersAndJudgesTheAnswer)
{
    const auto checked = resultOf(manager.validateNotionToken(notion.token));
    ASSERT_TRUE(checked);
    const auto wire = notion.server.lastRequest();
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->method, "GET");
    EXPECT_EQ(wire->path, "/v1/users/me");
    EXPECT_EQ(wire->header("Authorization"), "Bearer " + notion.token.toUtf8());
    EXPECT_EQ(wire->header("Notion-Version"), "2026-03-11");
    EXPECT_EQ(wire->header("Accept"), "application/json");
    EXPECT_FALSE(wire->header("Content-Type"));
    EXPECT_TRUE(wire->body.isEmpty());

    // A rejected token: the status, the body redacted, the Notion kind.
    notion.scripted.insert("/v1/users/me",
        LoopbackHttpResponse::json(401, R"({"object":"error","code":"unauthorized","token":"secret_leak"})"));
    const auto refused = resultOf(manager.validateNotionToken(QStringLiteral("wrong")));
    ASSERT_FALSE(refused);
    const Error* error = connectorError(refused.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCase(), Error::Case::connectorHTTPError);
    EXPECT_EQ(error->status(), 401);
    EXPECT_EQ(error->connectorKind(), VoiceWorkflowConnectorKind::notionAPI);
    EXPECT_FALSE(error->body().contains(QStringLiteral("secret_leak")));

    // An empty 2xx, an array and a redirect are not answers.
    for (const LoopbackHttpResponse& answer :
        { LoopbackHttpResponse::json(200, ""), LoopbackHttpResponse::json(200, "[]"), LoopbackHttpResponse::json(302, "{}") }) {
        notion.scripted.insert("/v1/users/me", answer);
        const auto bad = resultOf(manager.validateNotionToken(notion.token));
        ASSERT_FALSE(bad);
        ASSERT_NE(connectorError(bad.error()), nullptr);
        if (answer.status == 200)
            EXPECT_EQ(connectorError(bad.error())->errorDescription(),
                Error::invalidResponse(QStringLiteral("Expected Notion JSON response.")).errorDescription());
        else
            EXPECT_EQ(connectorError(bad.error())->status(), 302);
    }
}

TEST_F(NotionRequests, ConnectionTestChecksTheSavedTokenAndWritesNothing)
{
    const auto tested = resultOf(manager.runTestNotion(connector, InterfaceLanguage::german));
    ASSERT_TRUE(tested);
    EXPECT_EQ(*tested, MCPConnectionTestResult::dryRun(QStringLiteral("Team Notion")));
    EXPECT_EQ(notion.server.requests().size(), 1);

    secrets->secrets.insert(connector.id, QStringLiteral("  "));
    const auto missing = resultOf(manager.runTestNotion(connector, InterfaceLanguage::german));
    ASSERT_FALSE(missing);
    EXPECT_EQ(*connectorError(missing.error()), Error::missingCredential(QStringLiteral("Team Notion")));
    EXPECT_EQ(notion.server.requests().size(), 1);
}

TEST_F(NotionRequests, SchemaIsReadOnlyForANormalIdentifierInItsNormalForm)
{
    notion.schemas.insert(QStringLiteral("11111111-1111-1111-1111-111111111111"), json(R"({"Task":{"type":"title"}})"));
    const auto schema = resultOf(manager.notionParentSchemaProperties(notion.token,
        NotionParent { QStringLiteral("database_id"), QStringLiteral("11111111111111111111111111111111"), std::nullopt, std::nullopt }));
    ASSERT_TRUE(schema);
    EXPECT_EQ(schema.value(), json(R"({"Task":{"type":"title"}})"));
    EXPECT_EQ(notion.server.lastRequest()->path, "/v1/databases/11111111-1111-1111-1111-111111111111");

    // An identifier that would steer the path, a page and a parent without identifier: no request.
    notion.server.clearRequests();
    for (const NotionParent& parent : {
             NotionParent { QStringLiteral("data_source_id"), QStringLiteral("../../v1/users/me?x=1"), std::nullopt, std::nullopt },
             NotionParent { QStringLiteral("page_id"), QStringLiteral("11111111111111111111111111111111"), std::nullopt, std::nullopt },
             NotionParent { QStringLiteral("database_id"), std::nullopt, std::nullopt, std::nullopt } }) {
        const auto none = resultOf(manager.notionParentSchemaProperties(notion.token, parent));
        ASSERT_TRUE(none);
        EXPECT_EQ(none.value(), std::nullopt);
    }
    EXPECT_TRUE(notion.server.requests().isEmpty());
}

TEST_F(NotionRequests, DiscoveryReadsEveryPageOnceDeduplicatesAndSorts)
{
    notion.pageSize = 2;
    notion.searchResults = QJsonArray {
        json(R"({"object":"database","id":"11111111111111111111111111111111","title":[{"plain_text":"beta"}],
            "data_sources":[{"id":"22222222222222222222222222222222"}],"properties":{"Task":{"type":"title"}}})"),
        json(R"({"object":"page","id":"33333333333333333333333333333333","properties":{}})"),
        json(R"({"object":"data_source","id":"22222222-2222-2222-2222-222222222222","title":[{"plain_text":"dup"}]})"),
        json(R"({"object":"page","id":"44444444444444444444444444444444",
            "properties":{"t":{"type":"title","title":[{"plain_text":"Alpha"}]}}})"),
        json(R"({"object":"user","id":"55555555555555555555555555555555"})"),
    };
    const auto found = resultOf(manager.discoverNotionInboxCandidates(notion.token));
    ASSERT_TRUE(found);
    EXPECT_EQ(notion.requestCount("/v1/search"), 3);
    EXPECT_EQ(json(notion.server.requests().at(1).body.constData()),
        json(R"({"page_size":100,"start_cursor":"cursor-2"})"));
    ASSERT_EQ(found->size(), 3);
    EXPECT_EQ(found->at(0), (VoiceWorkflowNotionInbox { QStringLiteral("page_id"), QStringLiteral("44444444-4444-4444-4444-444444444444"),
                                QStringLiteral("Alpha"), std::nullopt }));
    EXPECT_EQ(found->at(1), (VoiceWorkflowNotionInbox { QStringLiteral("data_source_id"),
                                QStringLiteral("22222222-2222-2222-2222-222222222222"), QStringLiteral("beta"), QStringLiteral("Task") }));
    EXPECT_EQ(found->at(2).displayName, QStringLiteral("Notion page_id \u00B7 33333333"));
}

TEST_F(NotionRequests, DiscoveryStopsAtARepeatedCursorAndAfterAHundredPages)
{
    notion.pageSize = 1;
    for (int i = 0; i < 150; ++i)
        notion.searchResults.append(QJsonObject { { QStringLiteral("object"), QStringLiteral("page") },
            { QStringLiteral("id"), QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')) } });
    const auto hundred = resultOf(manager.discoverNotionInboxCandidates(notion.token));
    ASSERT_TRUE(hundred);
    EXPECT_EQ(notion.requestCount("/v1/search"), 100);
    EXPECT_EQ(hundred->size(), 100);

    // A service that keeps handing out the same cursor.
    notion.server.clearRequests();
    notion.cursorAfter = [](int) { return QStringLiteral("again"); };
    const auto looping = resultOf(manager.discoverNotionInboxCandidates(notion.token));
    ASSERT_TRUE(looping);
    EXPECT_EQ(notion.requestCount("/v1/search"), 2);
}

TEST_F(NotionRequests, DiscoveryFailures)
{
    const auto empty = resultOf(manager.discoverNotionInboxCandidates(notion.token));
    ASSERT_FALSE(empty);
    EXPECT_EQ(*connectorError(empty.error()), Error::plain(Error::Case::notionNoWritableParent));

    // A later page that fails ends the discovery with its error.
    notion.server.route("POST", "/v1/search", [&](const testing::LoopbackHttpRequest& request) {
        if (request.body.contains("gone"))
            return FakeNotionServer::error(400, "validation_error", "bad cursor");
        return LoopbackHttpResponse::json(200,
            R"({"results":[{"object":"page","id":"33333333333333333333333333333333"}],"has_more":true,"next_cursor":" gone "})");
    });
    const auto failed = resultOf(manager.discoverNotionInboxCandidates(notion.token));
    ASSERT_FALSE(failed);
    EXPECT_EQ(connectorError(failed.error())->status(), 400);
}

TEST_F(NotionRequests, PageWriteUnderAnInboxPageIsProvedByItsParent)
{
    auto phase = std::make_shared<MCPDispatchWritePhase>();
    int authorized = 0;
    const auto written = write(candidate({ { QStringLiteral("title"), QStringLiteral("Weekly plan") },
                                   { QStringLiteral("content"), QStringLiteral("# Goals\n- ship") },
                                   { QStringLiteral("tags"), QStringLiteral("work") } }),
        std::nullopt, &authorized, std::nullopt, phase);
    ASSERT_TRUE(written) << written.error().description().toStdString();
    EXPECT_EQ(authorized, 1);
    EXPECT_TRUE(phase->authorizationGranted());
    // A page parent: no schema read; only the title property.
    ASSERT_EQ(notion.server.requests().size(), 1);
    ASSERT_EQ(notion.createdPages.size(), 1);
    const QJsonObject body = notion.createdPages.first();
    EXPECT_EQ(body.keys(), (QStringList { QStringLiteral("children"), QStringLiteral("parent"), QStringLiteral("properties") }));
    EXPECT_EQ(body.value(QStringLiteral("parent")).toObject(),
        json(R"({"type":"page_id","page_id":"01234567-89ab-cdef-0123-456789abcdef"})"));
    EXPECT_EQ(body.value(QStringLiteral("properties")).toObject(),
        json(R"({"title":{"title":[{"type":"text","text":{"content":"Weekly plan"}}]}})"));
    EXPECT_EQ(body.value(QStringLiteral("children")).toArray().size(), 2);
    EXPECT_EQ(notion.server.lastRequest()->header("Content-Type"), "application/json");

    EXPECT_EQ(written->destinationName, QStringLiteral("Team Notion"));
    EXPECT_EQ(written->toolName, QStringLiteral("notion.create_page"));
    EXPECT_EQ(written->outcome, MCPDispatchResult::Outcome::createdVerified);
    ASSERT_TRUE(written->createdEvidence);
    EXPECT_EQ(written->createdEvidence->kind, MCPDispatchCreatedEvidence::Kind::verifiedURL);
    EXPECT_EQ(written->createdEvidence->targetContainerID, QStringLiteral("01234567-89ab-cdef-0123-456789abcdef"));
    EXPECT_TRUE(written->responsePreview->startsWith(QStringLiteral("https://www.notion.so/")));
}

TEST_F(NotionRequests, DatabaseParentUsesItsSchemaAndTheConfiguredTitleProperty)
{
    connector.notionInbox = VoiceWorkflowNotionInbox { QStringLiteral("database_id"),
        QStringLiteral("11111111-1111-1111-1111-111111111111"), QStringLiteral("Tasks"), std::nullopt };
    notion.schemas.insert(QStringLiteral("11111111-1111-1111-1111-111111111111"),
        json(R"({"Task":{"type":"title"},"Tags":{"type":"multi_select"},"Status":{"type":"status"}})"));
    ASSERT_TRUE(write(candidate({ { QStringLiteral("title"), QStringLiteral("Call") }, { QStringLiteral("tags"), QStringLiteral("a b") },
        { QStringLiteral("status"), QStringLiteral("Todo") } })));
    EXPECT_EQ(notion.createdPages.last().value(QStringLiteral("properties")).toObject(),
        json(R"({"Task":{"title":[{"type":"text","text":{"content":"Call"}}]},
            "Tags":{"multi_select":[{"name":"a"},{"name":"b"}]},"Status":{"status":{"name":"Todo"}}})"));

    connector.notionInbox->titlePropertyName = QStringLiteral("Headline");
    ASSERT_TRUE(write(candidate({ { QStringLiteral("title"), QStringLiteral("Call") } })));
    EXPECT_TRUE(notion.createdPages.last().value(QStringLiteral("properties")).toObject().contains(QStringLiteral("Headline")));

    // A failed schema read ends the write before anything is authorised.
    notion.schemas.clear();
    int authorized = 0;
    const auto failed = write(candidate({}), std::nullopt, &authorized);
    ASSERT_FALSE(failed);
    EXPECT_EQ(connectorError(failed.error())->status(), 404);
    EXPECT_EQ(authorized, 0);
    EXPECT_EQ(notion.createdPages.size(), 2);
}

TEST_F(NotionRequests, ReviewedContentActionWritesUnderItsOwnParentSplitIntoBlocks)
{
    ContentActionPreparedReview review;
    review.connectorKind = VoiceWorkflowConnectorKind::notionAPI;
    review.itemTitle = QStringLiteral("Summary");
    review.payload = QStringLiteral("## Heading\nbody");
    review.notionParent = ContentActionNotionParent { QStringLiteral("page_id"), QStringLiteral("99999999-9999-9999-9999-999999999999"),
        QStringLiteral("Reports"), std::nullopt };
    VoiceWorkflowCandidate item = candidate({});
    item.fieldSources = QMap<QString, QString> { { QStringLiteral("content"), QStringLiteral("ai_text_authoritative") } };
    ASSERT_TRUE(write(item, review));
    const QJsonObject body = notion.createdPages.last();
    EXPECT_EQ(body.value(QStringLiteral("parent")).toObject().value(QStringLiteral("page_id")).toString(),
        QStringLiteral("99999999-9999-9999-9999-999999999999"));
    const QJsonArray children = body.value(QStringLiteral("children")).toArray();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children.at(0).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("heading_2"));
}

TEST_F(NotionRequests, RefusalsBeforeAnythingIsSent)
{
    int authorized = 0;
    connector.notionInbox->type = QStringLiteral("workspace");
    const auto noParent = write(candidate({}), std::nullopt, &authorized);
    ASSERT_FALSE(noParent);
    EXPECT_EQ(*connectorError(noParent.error()), Error::plain(Error::Case::notionParentRequired));

    connector.notionInbox->type = QStringLiteral("page_id");
    // A body past what one page can carry: refused by name, nothing sent.
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines << QStringLiteral("line");
    lines << QString(1900 * 100, QLatin1Char('x'));
    const auto tooLong = write(candidate({ { QStringLiteral("content"), lines.join(QLatin1Char('\n')) } }), std::nullopt, &authorized);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(*connectorError(tooLong.error()), Error::unsupportedWorkflowCapability(QStringLiteral("notion.create_page")));

    const auto denied = write(candidate({}), std::nullopt, &authorized, ConnectorFailure(ConnectorCancelled {}));
    ASSERT_FALSE(denied);
    EXPECT_TRUE(denied.error().as<ConnectorCancelled>());
    EXPECT_EQ(authorized, 1);

    secrets->secrets.clear();
    const auto noToken = write(candidate({}), std::nullopt, &authorized);
    ASSERT_FALSE(noToken);
    EXPECT_EQ(*connectorError(noToken.error()), Error::missingCredential(QStringLiteral("Team Notion")));
    EXPECT_TRUE(notion.server.requests().isEmpty());
}

TEST_F(NotionRequests, AnswersThatDoNotProveThePage)
{
    // Dashes and letter case do not matter to the proof.
    notion.pageAnswer = [](const QJsonObject&) {
        return LoopbackHttpResponse::json(200,
            R"({"id":" page-1 ","parent":{"type":"page_id","page_id":"0123456789ABCDEF0123456789ABCDEF"}})");
    };
    const auto proved = write(candidate({}));
    ASSERT_TRUE(proved);
    EXPECT_EQ(proved->createdEvidence->kind, MCPDispatchCreatedEvidence::Kind::providerObjectID);
    EXPECT_EQ(proved->createdEvidence->objectID, QStringLiteral("page-1"));
    EXPECT_EQ(proved->responsePreview, QStringLiteral("Created Notion page  page-1 "));

    notion.pageAnswer = [](const QJsonObject&) {
        return LoopbackHttpResponse::json(200, R"({"id":"page-2","parent":{"type":"page_id","page_id":"other"}})");
    };
    const auto elsewhere = write(candidate({}));
    ASSERT_FALSE(elsewhere);
    const Error* unknown = connectorError(elsewhere.error());
    ASSERT_EQ(unknown->errorCase(), Error::Case::outcomeUnknownWithReference);
    EXPECT_EQ(unknown->text(), QStringLiteral("page-2"));

    notion.pageAnswer = [](const QJsonObject&) { return LoopbackHttpResponse::json(200, R"({"object":"page"})"); };
    const auto noID = write(candidate({}));
    ASSERT_FALSE(noID);
    EXPECT_EQ(*connectorError(noID.error()),
        Error::invalidResponse(QStringLiteral("Notion page identifier unavailable after creation.")));
}

TEST_F(NotionRequests, ContentActionParentComesFromAnEnabledConnectorWithAToken)
{
    const auto parent = resultOf(manager.resolveContentActionNotionParent(connector, {}));
    ASSERT_TRUE(parent);
    EXPECT_EQ(*parent, (ContentActionNotionParent { QStringLiteral("page_id"), QStringLiteral("01234567-89ab-cdef-0123-456789abcdef"),
                           QStringLiteral("Inbox"), std::nullopt }));

    connector.notionInbox->type = QStringLiteral("workspace");
    const auto workspace = resultOf(manager.resolveContentActionNotionParent(connector, {}));
    ASSERT_FALSE(workspace);
    EXPECT_EQ(*connectorError(workspace.error()), Error::plain(Error::Case::notionParentRequired));

    connector.isEnabled = false;
    const auto disabled = resultOf(manager.resolveContentActionNotionParent(connector, {}));
    ASSERT_FALSE(disabled);
    EXPECT_EQ(*connectorError(disabled.error()), Error::missingCredential(QStringLiteral("Team Notion")));
    EXPECT_TRUE(notion.server.requests().isEmpty());
}

} // namespace
} // namespace venkal
