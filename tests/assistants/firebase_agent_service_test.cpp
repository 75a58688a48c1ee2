#include "assistants/sync/firebase_agent_service.h"

#include "tests/support/services/fake_agent_functions.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeAgentFunctions;
using testing::LoopbackHttpRequest;
using testing::LoopbackHttpResponse;
using testing::VenkalFakeBackend;
using ServiceError = FirebaseAuthenticatedServiceError;

const QUuid sampleID = QUuid::fromString(QStringLiteral("ABCDEFAB-CDEF-4BCD-AEFA-BCDEFABCDEFA"));

ExpressionAgent sampleAgent()
{
    ExpressionAgent agent;
    agent.id = sampleID;
    agent.name = QStringLiteral("  Release notes \n");
    agent.summary = QStringLiteral(" Notes ");
    agent.instructions = QStringLiteral("Write crisp notes.");
    agent.mode = ExpressionAgentMode::write;
    return agent;
}

template <class T> std::optional<ServiceError> agentServiceError(const Result<T, FirebaseAgentServiceFailure>& result)
{
    if (result)
        return std::nullopt;
    if (const auto* error = std::get_if<ServiceError>(&result.error()))
        return *error;
    return std::nullopt;
}

class FirebaseAgentServiceTest : public ::testing::Test {
protected:
    FirebaseAgentServiceTest() { backend.acceptIDToken("agent-token", "account-1"); }

    // The service against the fake's functions, or against a path of the test's own.
    FirebaseAgentService service(const QByteArray& ownPath = {})
    {
        const auto address = [this, ownPath](const char* function) {
            return [this, ownPath, function] {
                return backend.functionURL(QString::fromLatin1(ownPath.isEmpty() ? QByteArray(function) : ownPath))
                    .toString();
            };
        };
        FirebaseAgentService::Options options;
        options.listEndpoint = address("agent_list");
        options.createEndpoint = address("agent_create_with_pending_files");
        options.updateEndpoint = address("agent_update");
        options.deleteEndpoint = address("agent_delete");
        return FirebaseAgentService(&network, options);
    }
    // Answers every request to `/scripted` so, and keeps the bodies that arrived.
    void script(int status, QByteArray body)
    {
        backend.server().route("POST", "/scripted", [this, status, body](const LoopbackHttpRequest& request) {
            sent.append(QJsonDocument::fromJson(request.body).object());
            return LoopbackHttpResponse::json(status, body);
        });
    }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakeAgentFunctions agents { backend };
    QList<QJsonObject> sent;
};

TEST_F(FirebaseAgentServiceTest, CreateListUpdateAndDeleteAgainstTheBackend)
{
    FirebaseAgentService client = service();
    const auto created = testing::resultOf(client.createAgent(QStringLiteral(" agent-token\n"), sampleAgent()));
    ASSERT_TRUE(created) << "create failed";
    EXPECT_EQ(created->agentID, QStringLiteral("abcdefabcdef4bcdaefabcdefabcdefa"));
    EXPECT_EQ(created->name, QStringLiteral("Release notes"));
    EXPECT_EQ(created->agentType, QStringLiteral("pro_assistant"));
    EXPECT_EQ(created->summary, QStringLiteral("Notes"));
    EXPECT_EQ(created->outputLanguage, QStringLiteral("auto"));
    EXPECT_EQ(created->status, QStringLiteral("active"));
    EXPECT_EQ(agents.createCount(created->agentID), 1);

    const auto page = testing::resultOf(client.listAgentsPage(QStringLiteral("agent-token"), false, 500));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->requestedPageSize, 200);
    EXPECT_TRUE(page->isComplete);
    ASSERT_EQ(page->agents.size(), 1);
    EXPECT_EQ(page->agents.first().origin, QStringLiteral("custom"));
    EXPECT_TRUE(page->agents.first().createdAt.has_value());

    ExpressionAgent renamed = sampleAgent();
    renamed.name = QStringLiteral("Renamed");
    const auto updated = testing::resultOf(client.updateAgent(QStringLiteral("agent-token"), renamed));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->name, QStringLiteral("Renamed"));

    // A soft delete leaves the record, listed only with the deleted ones; a hard one removes it.
    EXPECT_EQ(*testing::resultOf(client.deleteAgent(QStringLiteral("agent-token"), sampleID, false)),
        FirebaseAgentDeleteOutcome::deleted);
    EXPECT_TRUE(testing::resultOf(client.listAgentsPage(QStringLiteral("agent-token"), false, 10))->agents.isEmpty());
    const auto lifecycle = testing::resultOf(client.listAgentsPage(QStringLiteral("agent-token"), true, 10));
    ASSERT_EQ(lifecycle->agents.size(), 1);
    EXPECT_EQ(lifecycle->agents.first().status, QStringLiteral("deleted"));
    EXPECT_EQ(*testing::resultOf(client.deleteAgent(QStringLiteral("agent-token"), sampleID, true)),
        FirebaseAgentDeleteOutcome::deleted);
    EXPECT_TRUE(agents.records(QStringLiteral("account-1")).isEmpty());
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join(u'\n').toStdString();
}

TEST_F(FirebaseAgentServiceTest, TheBackendsScriptedFaults)
{
    FirebaseAgentService client = service();
    ASSERT_TRUE(testing::resultOf(client.createAgent(QStringLiteral("agent-token"), sampleAgent())));

    agents.scriptNext(QStringLiteral("agent_update"), FakeAgentFunctions::Fault::notFound);
    const auto missing = agentServiceError(testing::resultOf(client.updateAgent(QStringLiteral("agent-token"), sampleAgent())));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->server()->statusCode, 404);
    EXPECT_EQ(missing->server()->message, QStringLiteral("agent_not_found"));

    agents.scriptNext(QStringLiteral("agent_update"), FakeAgentFunctions::Fault::emptyBadGateway);
    const auto gateway = agentServiceError(testing::resultOf(client.updateAgent(QStringLiteral("agent-token"), sampleAgent())));
    ASSERT_TRUE(gateway);
    EXPECT_EQ(gateway->kind(), FirebaseAuthenticatedServiceKind::agentUpdate);
    EXPECT_EQ(gateway->server()->message, QStringLiteral("Agent Update request failed (HTTP 502)."));
    EXPECT_EQ(gateway->server()->detail, QString());

    agents.scriptNext(QStringLiteral("agent_delete"), FakeAgentFunctions::Fault::deferredDelete);
    EXPECT_EQ(*testing::resultOf(client.deleteAgent(QStringLiteral("agent-token"), sampleID, true)),
        FirebaseAgentDeleteOutcome::deferred);
    agents.scriptNext(QStringLiteral("agent_delete"), FakeAgentFunctions::Fault::deferredDelete);
    EXPECT_TRUE(agentServiceError(testing::resultOf(client.deleteAgent(QStringLiteral("agent-token"), sampleID, false))))
        << "a soft delete is never deferred";

    agents.scriptNext(QStringLiteral("agent_list"), FakeAgentFunctions::Fault::notJson);
    EXPECT_EQ(agentServiceError(testing::resultOf(client.listAgentsPage(QStringLiteral("agent-token"), false, 10)))->errorCase(),
        ServiceError::Case::invalidResponse);
    agents.scriptNext(QStringLiteral("agent_delete"), FakeAgentFunctions::Fault::notJson);
    EXPECT_EQ(*testing::resultOf(client.deleteAgent(QStringLiteral("agent-token"), sampleID, false)),
        FirebaseAgentDeleteOutcome::deleted)
        << "a success status deletes whatever the body says";

    // A held create is stored when it arrives and answered later.
    ExpressionAgent second = sampleAgent();
    second.id = QUuid::createUuid();
    agents.scriptNext(QStringLiteral("agent_create_with_pending_files"), FakeAgentFunctions::Fault::held);
    auto heldCreate = client.createAgent(QStringLiteral("agent-token"), second);
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }));
    EXPECT_EQ(agents.createCount(firebase_agent_wire::agentID(second.id)), 1);
    backend.releaseHeld();
    EXPECT_TRUE(testing::resultOf(std::move(heldCreate)));

    EXPECT_EQ(agentServiceError(testing::resultOf(client.listAgentsPage(QStringLiteral("refused"), false, 10)))->server()->statusCode,
        401);
    EXPECT_EQ(agentServiceError(testing::resultOf(client.listAgentsPage(QStringLiteral(" \n"), false, 10)))->errorCase(),
        ServiceError::Case::missingAuthToken);
}

TEST_F(FirebaseAgentServiceTest, ListPagesAreClampedAndTheirCompletenessRead)
{
    QJsonArray two { QJsonObject { { "agent_id", "a" } }, QJsonObject { { "agent_id", "b" } } };
    struct Case {
        const char* what;
        int pageSize;
        QByteArray answer;
        int sentSize;
        std::optional<bool> complete; // nothing: invalidResponse
    };
    const Case cases[] = {
        { "below one asks for one", 0, R"({"agents":[]})", 1, true },
        { "a full page without the backend's word may have more", 2,
            QJsonDocument(QJsonObject { { "agents", two } }).toJson(), 2, false },
        { "fewer than asked is all", 3, QJsonDocument(QJsonObject { { "agents", two } }).toJson(), 3, true },
        { "the backend's word holds", 5, R"({"agents":[{"agent_id":"a"}],"complete":false})", 5, false },
        { "no agents key", 5, R"({})", 5, std::nullopt },
        { "agents null", 5, R"({"agents":null})", 5, std::nullopt },
        { "a key of the wrong type", 5, R"({"agents":[],"complete":"yes"})", 5, std::nullopt },
        { "a record of the wrong type", 5, R"({"agents":[{"agent_id":7}]})", 5, std::nullopt },
        // An answer longer than asked is taken no further than asked, and is not all there is.
        { "more than asked", 1, R"({"agents":[{"agent_id":"a"},{"agent_id":"b"},{"agent_id":"c"}],"complete":true})", 1, false },
    };
    FirebaseAgentService client = service("scripted");
    for (const Case& c : cases) {
        sent.clear();
        script(200, c.answer);
        const auto page = testing::resultOf(client.listAgentsPage(QStringLiteral("agent-token"), true, c.pageSize));
        ASSERT_EQ(sent.size(), 1) << c.what;
        EXPECT_EQ(sent.first(), (QJsonObject { { "include_deleted", true }, { "page_size", c.sentSize } })) << c.what;
        if (!c.complete) {
            EXPECT_EQ(agentServiceError(page)->errorCase(), ServiceError::Case::invalidResponse) << c.what;
            continue;
        }
        ASSERT_TRUE(page) << c.what;
        EXPECT_EQ(page->isComplete, *c.complete) << c.what;
        EXPECT_EQ(page->requestedPageSize, c.sentSize) << c.what;
        EXPECT_LE(page->agents.size(), c.sentSize) << c.what;
    }
}

TEST_F(FirebaseAgentServiceTest, RemoteRecordsTakeTheirDefaultsAndDates)
{
    const auto read = [](const char* json) {
        return FirebaseRemoteAgentRecord::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
    };
    const auto bare = read(R"({"agent_id":"x"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->inputLanguage, QStringLiteral("auto"));
    EXPECT_EQ(bare->outputLanguage, QStringLiteral("auto"));
    EXPECT_EQ(bare->origin, QStringLiteral("custom"));
    EXPECT_EQ(bare->status, QString());
    EXPECT_EQ(bare->createdAt, std::nullopt);
    for (const char* date : { "2026-01-02T03:04:05Z", "2026-01-02T03:04:05.250Z" })
        EXPECT_TRUE(read((QByteArray(R"({"created_at":")") + date + "\"}").constData())->createdAt) << date;
    EXPECT_FALSE(read(R"({"created_at":"yesterday"})")->createdAt);
    EXPECT_FALSE(read(R"({"name":" spaced "})")->name != QStringLiteral(" spaced ")) << "texts as sent";
}

TEST_F(FirebaseAgentServiceTest, CreateAndUpdateAnswersAndTheirFailures)
{
    FirebaseAgentService client = service("scripted");
    ExpressionAgent agent = sampleAgent();
    agent.inputLanguage = ExpressionInputLanguage::japanese;
    agent.translationTargetLanguage = TranslationTargetLanguage::swissGerman;

    script(200, R"({"agent_id":" abc ","name":"N","agent_type":"pro_assistant"})");
    const auto created = testing::resultOf(client.createAgent(QStringLiteral("agent-token"), agent));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->agentID, QStringLiteral("abc"));
    EXPECT_EQ(created->inputLanguage, QStringLiteral("japanese")) << "the local value when the answer has none";
    EXPECT_EQ(created->outputLanguage, QStringLiteral("swissGerman"));
    const QJsonObject body = sent.last();
    EXPECT_EQ(body.value("agent_id"), QStringLiteral("abcdefabcdef4bcdaefabcdefabcdefa"));
    EXPECT_EQ(body.value("agent_type"), QStringLiteral("pro_assistant"));
    EXPECT_EQ(body.value("name"), QStringLiteral("Release notes"));
    EXPECT_EQ(body.value("source_template_hash"), QString());
    EXPECT_EQ(body.size(), 11);

    script(200, R"({"agent_id":"abc","name":"  ","agent_type":"pro_assistant"})");
    EXPECT_EQ(agentServiceError(testing::resultOf(client.createAgent(QStringLiteral("agent-token"), agent)))->errorCase(),
        ServiceError::Case::invalidResponse);

    script(200, R"({"agent":{}})");
    const auto updated = testing::resultOf(client.updateAgent(QStringLiteral("agent-token"), agent));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->agentID, QString()) << "an update's record is not checked further";
    EXPECT_FALSE(sent.last().contains("agent_type"));
    EXPECT_EQ(sent.last().size(), 10);

    script(409, "{\"error\":\"  name taken \"}");
    const auto refused = agentServiceError(testing::resultOf(client.updateAgent(QStringLiteral("agent-token"), agent)));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->server()->message, QStringLiteral("name taken"));
    EXPECT_EQ(refused->server()->detail, QStringLiteral("{\"error\":\"  name taken \"}"));
}

TEST_F(FirebaseAgentServiceTest, AHardDeleteIsDeferredOnlyForCodesTheBackendSettlesItself)
{
    struct Case {
        const char* what;
        QJsonObject answer;
        bool hardDelete;
        bool deferred;
    };
    const QJsonObject pending { { "deletion_pending", true }, { "retryable", true },
        { "error_code", "delete_agent_failed" }, { "hard_delete_error_code", "  Agent_Hard_Delete_Quiescing " } };
    QJsonObject onlyGeneric = pending;
    onlyGeneric.remove("hard_delete_error_code");
    QJsonObject foreignStorage = pending;
    foreignStorage.insert("storage_delete_errors", QJsonArray { QJsonObject { { "error_code", "storage_identity_mismatch" } } });
    QJsonObject notRetryable = pending;
    notRetryable.remove("retryable");
    QJsonObject badCode = pending;
    badCode.insert("hard_delete_error_code", "9starts_with_a_digit");
    QJsonObject longCode = pending;
    longCode.insert("hard_delete_error_code", QString(65, u'a'));
    QJsonObject hyphen = pending;
    hyphen.insert("hard_delete_error_code", "agent-hard-delete-quiescing");
    const Case cases[] = {
        { "codes of the deferred kind", pending, true, true },
        { "only the generic code", onlyGeneric, true, false },
        { "a storage code outside the list", foreignStorage, true, false },
        { "not retryable", notRetryable, true, false },
        { "a soft delete", pending, false, false },
        { "a code starting with a digit is dropped", badCode, true, false },
        { "a code of 65 characters is dropped", longCode, true, false },
        { "a hyphenated code is dropped", hyphen, true, false },
    };
    FirebaseAgentService client = service("scripted");
    for (const Case& c : cases) {
        script(503, QJsonDocument(c.answer).toJson());
        const auto outcome = testing::resultOf(client.deleteAgent(QStringLiteral("agent-token"), sampleID, c.hardDelete));
        if (c.deferred) {
            ASSERT_TRUE(outcome) << c.what;
            EXPECT_EQ(*outcome, FirebaseAgentDeleteOutcome::deferred) << c.what;
        } else {
            ASSERT_TRUE(agentServiceError(outcome)) << c.what;
            EXPECT_EQ(agentServiceError(outcome)->server()->statusCode, 503) << c.what;
        }
        EXPECT_EQ(sent.last(), (QJsonObject { { "agent_id", "abcdefabcdef4bcdaefabcdefabcdefa" }, { "hard_delete", c.hardDelete } }))
            << c.what;
    }
}

} // namespace
} // namespace venkal
