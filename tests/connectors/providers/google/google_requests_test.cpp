// The Google request routine and the Gmail and Google Calendar connection tests against
// loopback Gmail and Calendar APIs.

#include "account/signin/google_authorization_client.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "tests/support/services/fake_google_apis.h"
#include "tests/support/services/loopback_provider_hosts.h"
#include "tests/support/services/signed_in_google_client.h"
#include "tests/support/runner/test_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Error = MCPClientManagerError;
using testing::FakeGoogleAPIs;
using testing::LoopbackHttpResponse;
using testing::resultOf;
using User = GoogleAuthorizationClient::User;
using UserOutcome = GoogleAuthorizationClient::UserOutcome;

using testing::SignedInClient;

class GoogleRequests : public ::testing::Test {
protected:
    FakeGoogleAPIs google;
    testing::ScopedLoopbackProviders loopback { google.server };
    QNetworkAccessManager network;
    std::shared_ptr<SignedInClient> client = std::make_shared<SignedInClient>();
    MCPClientManager manager { &network, nullptr, {} };
    VoiceWorkflowConnectorConfig connector;
    QStringList gmailScopes = GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::gmail);
    QStringList calendarScopes = GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::calendar);

    void SetUp() override
    {
        client->user.accessToken = QStringLiteral("ya29.access+token");
        client->user.grantedScopes = gmailScopes + calendarScopes;
        manager.setGoogleConnection(std::make_shared<GoogleWorkspaceConnectionService>(
            client, [] { return std::optional(QStringLiteral("client-id")); }));
        connector.kind = VoiceWorkflowConnectorKind::gmailAPI;
        connector.displayName = QStringLiteral("Work mail");
    }

    MCPClientManager::Outcome<QJsonObject> request(const QByteArray& method, const char* path,
        std::optional<QJsonObject> payload = std::nullopt, MCPClientManager::AuthorizeWrite authorize = {})
    {
        return resultOf(manager.googleJSONRequest(google.server.url(QString::fromLatin1(path)), gmailScopes, method,
            std::move(payload), VoiceWorkflowConnectorKind::gmailAPI, std::move(authorize)));
    }
};

TEST_F(GoogleRequests, RequestCarriesTheTokenAndJudgesTheAnswer)
{
    const auto created = request("POST", "/gmail/v1/users/me/drafts", QJsonObject { { QStringLiteral("message"), QJsonObject {} } });
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value(QStringLiteral("id")).toString(), QStringLiteral("r-1"));
    const auto wire = google.server.lastRequest();
    EXPECT_EQ(wire->header("Authorization"), "Bearer ya29.access+token");
    EXPECT_EQ(wire->header("Accept"), "application/json");
    EXPECT_EQ(wire->header("Content-Type"), "application/json");

    // An empty 2xx is an empty object; an array is not an answer; a refusal keeps status and kind.
    google.deleteAnswer = LoopbackHttpResponse { 204, {}, {}, {} };
    const auto emptied = request("DELETE", "/gmail/v1/users/me/drafts/r-1");
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(emptied->isEmpty());
    EXPECT_FALSE(google.server.lastRequest()->header("Content-Type"));
    google.deleteAnswer = LoopbackHttpResponse::json(200, "[1]");
    const auto array = request("DELETE", "/gmail/v1/users/me/drafts/r-1");
    ASSERT_FALSE(array);
    EXPECT_EQ(*array.error().as<Error>(), Error::invalidResponse(QStringLiteral("Expected Google JSON response.")));
    client->user.accessToken = QStringLiteral("ya29.expired");
    const auto refused = request("POST", "/gmail/v1/users/me/drafts", QJsonObject {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().as<Error>()->status(), 401);
    EXPECT_EQ(refused.error().as<Error>()->connectorKind(), VoiceWorkflowConnectorKind::gmailAPI);
}

TEST_F(GoogleRequests, NothingIsSentWithoutATokenOrAuthorization)
{
    int authorized = 0;
    const auto denied = request("POST", "/gmail/v1/users/me/drafts", QJsonObject {}, [&]() -> std::optional<ConnectorFailure> {
        ++authorized;
        return ConnectorFailure(ConnectorCancelled {});
    });
    ASSERT_FALSE(denied);
    EXPECT_TRUE(denied.error().as<ConnectorCancelled>());
    EXPECT_EQ(authorized, 1);

    client->user.grantedScopes = calendarScopes;
    const auto unscoped = request("POST", "/gmail/v1/users/me/drafts", QJsonObject {}, [&]() -> std::optional<ConnectorFailure> {
        ++authorized;
        return std::nullopt;
    });
    ASSERT_FALSE(unscoped);
    const auto* google = unscoped.error().as<GoogleWorkspaceConnectionError>();
    ASSERT_NE(google, nullptr);
    EXPECT_EQ(google->errorCase, GoogleWorkspaceConnectionError::Case::missingRequiredScopes);
    EXPECT_EQ(google->scopes, gmailScopes);
    EXPECT_EQ(authorized, 1);
    EXPECT_TRUE(this->google.server.requests().isEmpty());
}

TEST_F(GoogleRequests, GmailTestWritesTheMarkedDraftAndRemovesIt)
{
    const auto tested = resultOf(manager.runTestGmail(connector, InterfaceLanguage::french));
    ASSERT_TRUE(tested) << tested.error().description().toStdString();
    const QString subject = MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::french);
    EXPECT_EQ(*tested, (MCPConnectionTestResult { MCPConnectionTestKind::createdAndCleaned, QStringLiteral("Work mail"), subject,
                           std::nullopt }));
    EXPECT_TRUE(google.drafts.isEmpty());
    ASSERT_EQ(google.server.requests().size(), 2);
    const auto create = google.server.requests().at(0);
    const QJsonObject body = QJsonDocument::fromJson(create.body).object();
    EXPECT_EQ(body.keys(), QStringList { QStringLiteral("message") });
    const QString raw = body.value(QStringLiteral("message")).toObject().value(QStringLiteral("raw")).toString();
    EXPECT_FALSE(raw.contains(QLatin1Char('=')) || raw.contains(QLatin1Char('+')) || raw.contains(QLatin1Char('/')));
    const QString message = QString::fromUtf8(QByteArray::fromBase64(raw.toLatin1(), QByteArray::Base64UrlEncoding));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Subject: =?UTF-8?B?"))) << message.toStdString();
    EXPECT_EQ(message, MCPClientManager::gmailRawMessage({}, {}, {}, subject,
                           MCPConnectionTestEntry::body(InterfaceLanguage::french) + QStringLiteral("\n\n") + MCPConnectionTestEntry::tag()));
    const auto remove = google.server.requests().at(1);
    EXPECT_EQ(remove.method, "DELETE");
    EXPECT_EQ(remove.path, "/gmail/v1/users/me/drafts/r-1");
    EXPECT_EQ(remove.header("Authorization"), "Bearer ya29.access+token");
}

TEST_F(GoogleRequests, EntriesThatCannotBeRemovedAreLeftBehindAndSaidSo)
{
    struct Case {
        const char* name;
        std::function<LoopbackHttpResponse(const QJsonObject&)> createAnswer;
        std::optional<LoopbackHttpResponse> deleteAnswer;
        bool deletes;
    };
    const Case cases[] = {
        { "no id", [](const QJsonObject&) { return LoopbackHttpResponse::json(200, R"({"message":{"id":"m"}})"); }, std::nullopt, false },
        { "id not one segment", [](const QJsonObject&) { return LoopbackHttpResponse::json(200, R"({"id":"../../x?y"})"); },
            std::nullopt, false },
        { "gone", {}, LoopbackHttpResponse::json(410, R"({"error":{"code":410}})"), true },
        { "array reply", {}, LoopbackHttpResponse::json(200, "[]"), true },
        { "dropped", {}, LoopbackHttpResponse::malformed({}), true },
    };
    for (const Case& c : cases) {
        google.server.clearRequests();
        google.createAnswer = c.createAnswer;
        google.deleteAnswer = c.deleteAnswer;
        const auto tested = resultOf(manager.runTestGoogleCalendar(connector, InterfaceLanguage::english));
        ASSERT_TRUE(tested) << c.name;
        EXPECT_EQ(tested->kind, MCPConnectionTestKind::createdLeftBehind) << c.name;
        // Qt sends an idempotent request again, once, over a fresh connection when the first
        // is dropped unanswered: a dropped removal may arrive twice.
        if (c.deletes)
            EXPECT_GE(google.count("DELETE", "/"), 1) << c.name;
        else
            EXPECT_EQ(google.count("DELETE", "/"), 0) << c.name;
    }
}

TEST_F(GoogleRequests, CalendarTestEventIsAQuarterHourADayAheadInUTC)
{
    qputenv("TZ", "Europe/Berlin");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto tested = resultOf(manager.runTestGoogleCalendar(connector, InterfaceLanguage::english));
    qunsetenv("TZ");
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->kind, MCPConnectionTestKind::createdAndCleaned);
    EXPECT_EQ(tested->entryLabel, MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::english));
    const QJsonObject event = QJsonDocument::fromJson(google.server.requests().at(0).body).object();
    EXPECT_EQ(google.server.requests().at(0).path, "/calendar/v3/calendars/primary/events");
    EXPECT_EQ(event.value(QStringLiteral("description")).toString(), MCPConnectionTestEntry::body(InterfaceLanguage::english));
    const QString startText = event.value(QStringLiteral("start")).toObject().value(QStringLiteral("dateTime")).toString();
    const QString endText = event.value(QStringLiteral("end")).toObject().value(QStringLiteral("dateTime")).toString();
    EXPECT_TRUE(startText.endsWith(QLatin1Char('Z')));
    const QDateTime start = QDateTime::fromString(startText, Qt::ISODate);
    EXPECT_EQ(start.secsTo(QDateTime::fromString(endText, Qt::ISODate)), 900);
    EXPECT_NEAR(double(before.secsTo(start)), 86400.0, 5.0);
    EXPECT_EQ(event.value(QStringLiteral("start")).toObject().value(QStringLiteral("timeZone")).toString(),
        QStringLiteral("Europe/Berlin"));
    EXPECT_TRUE(google.events.isEmpty());
}

TEST_F(GoogleRequests, ARefusedCreateFailsTheTest)
{
    google.createAnswer = [](const QJsonObject&) {
        return LoopbackHttpResponse::json(403, R"({"error":{"code":403,"message":"Insufficient Permission","access_token":"ya29.x"}})");
    };
    const auto tested = resultOf(manager.runTestGmail(connector, InterfaceLanguage::english));
    ASSERT_FALSE(tested);
    const Error* error = tested.error().as<Error>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCase(), Error::Case::connectorHTTPError);
    EXPECT_EQ(error->status(), 403);
    EXPECT_FALSE(error->body().contains(QStringLiteral("ya29.x")));
}

} // namespace
} // namespace venkal
