#include "connectors/providers/http/provider_error_body.h"
#include "connectors/providers/http/provider_request.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "tests/support/services/loopback_http_server.h"
#include "tests/support/services/loopback_provider_hosts.h"
#include "tests/support/runner/test_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::LoopbackHttpRequest;
using testing::LoopbackHttpResponse;
using testing::LoopbackHttpServer;
using testing::ScopedLoopbackProviders;

Result<ProviderResponse, ConnectorFailure> sent(QNetworkAccessManager& network, ProviderRequest request,
    ProviderRequestPath::Options options = {})
{
    return testing::resultOf(ProviderRequestPath::send(&network, std::move(request), std::move(options)));
}

class ProviderRequestPathTest : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    ScopedLoopbackProviders loopback { server };
    QNetworkAccessManager network;

    ProviderRequest tokenRequest(const QString& path)
    {
        return ProviderRequest::json("POST", server.url(path), R"({"a":1})", QStringLiteral("tok-secret"),
            QStringLiteral("Todoist"));
    }
};

TEST_F(ProviderRequestPathTest, SendsTheRequestAsBuiltAndReturnsTheAnswerWhateverItsStatus)
{
    server.route("/v1/x", [](const LoopbackHttpRequest&) {
        return LoopbackHttpResponse::json(429, R"({"error":"slow down"})");
    });
    const auto result = sent(network, tokenRequest("/v1/x"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 429);
    EXPECT_EQ(result->body, R"({"error":"slow down"})");
    EXPECT_EQ(result->header("content-type"), "application/json");
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpRequest& wire = server.requests().front();
    EXPECT_EQ(wire.method, "POST");
    EXPECT_EQ(wire.header("Authorization"), "Bearer tok-secret");
    EXPECT_EQ(wire.header("Content-Type"), "application/json");
    EXPECT_EQ(wire.body, R"({"a":1})");

    const ConnectorFailure failure = providerHTTPError(*result);
    const auto* error = failure.as<MCPClientManagerError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->status(), 429);
    EXPECT_EQ(error->body(), R"({"error":"slow down"})");
}

TEST_F(ProviderRequestPathTest, AnEmpty204IsAnAnswer)
{
    server.route("/gone", [](const LoopbackHttpRequest&) {
        LoopbackHttpResponse response;
        response.status = 204;
        return response;
    });
    const auto result = sent(network, tokenRequest("/gone"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 204);
    EXPECT_TRUE(result->isSuccess());
    EXPECT_TRUE(result->body.isEmpty());
}

TEST_F(ProviderRequestPathTest, ARedirectIsTheAnswerAndTheTokenNeverReachesItsTarget)
{
    LoopbackHttpServer elsewhere;
    elsewhere.setFallback([](const LoopbackHttpRequest&) { return LoopbackHttpResponse::json(200, "{}"); });
    server.route("/moved", [&](const LoopbackHttpRequest&) {
        LoopbackHttpResponse response;
        response.status = 307;
        response.headers.append({ "Location", elsewhere.url(QStringLiteral("/steal")).toEncoded() });
        return response;
    });
    const auto result = sent(network, tokenRequest("/moved"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 307);
    EXPECT_FALSE(result->isSuccess());
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(ProviderRequestPathTest, AHangEndsAsATimeOutOnItsOwnTimer)
{
    server.route("/hang", [](const LoopbackHttpRequest&) { return LoopbackHttpResponse::hanging(); });
    ProviderRequestPath::Options options;
    options.timeoutMilliseconds = 300;
    const auto result = sent(network, tokenRequest("/hang"), options);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().as<ConnectorTimedOut>(), nullptr) << result.error().description().toStdString();
}

TEST_F(ProviderRequestPathTest, TheCallersCancellationIsNotATimeOut)
{
    server.route("/hang", [](const LoopbackHttpRequest&) { return LoopbackHttpResponse::hanging(); });
    ProviderRequestPath::Options options;
    CancellationToken token;
    options.cancellation = token;
    QObject::connect(&server, &LoopbackHttpServer::requestReceived, &server, [token] { token.cancel(); });
    const auto result = sent(network, tokenRequest("/hang"), options);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().as<ConnectorCancelled>(), nullptr) << result.error().description().toStdString();
}

TEST_F(ProviderRequestPathTest, ADroppedConnectionFailsWithoutNamingTheAddress)
{
    // A webhook's address is its secret: no failure text may carry it.
    server.route("/iwh/SECRETHOOK", [](const LoopbackHttpRequest&) { return LoopbackHttpResponse::malformed({}); });
    ProviderRequest request = tokenRequest("/iwh/SECRETHOOK");
    request.serviceName = QStringLiteral("Flomo webhook");
    const auto result = sent(network, request);
    ASSERT_FALSE(result);
    const QString text = result.error().description();
    EXPECT_FALSE(text.contains(QStringLiteral("SECRETHOOK"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Flomo webhook"))) << text.toStdString();
    // Qt's HTTP channel would send a dropped request again by itself: a write never goes twice.
    EXPECT_EQ(server.requests().size(), 1);
    // Said in words of the person's language, never as Qt's error number.
    const auto* network = result.error().as<ConnectorNetworkFailure>();
    ASSERT_NE(network, nullptr) << text.toStdString();
    const QString japanese = network->message(InterfaceLanguage::japanese);
    EXPECT_TRUE(japanese.startsWith(QStringLiteral("Flomo webhook へのリクエストに失敗しました："))) << japanese.toStdString();
    EXPECT_FALSE(japanese.contains(QString::number(network->networkError))) << japanese.toStdString();
}

// Each failure a request meets before any answer has its words in every language: none is left
// in English or as a number.
TEST(ConnectorNetworkFailureTest, NamesTheFailureInWordsInEveryLanguage)
{
    const QNetworkReply::NetworkError errors[] = { QNetworkReply::ConnectionRefusedError, QNetworkReply::RemoteHostClosedError,
        QNetworkReply::HostNotFoundError, QNetworkReply::SslHandshakeFailedError, QNetworkReply::TemporaryNetworkFailureError,
        QNetworkReply::ProxyNotFoundError, QNetworkReply::UnknownNetworkError };
    const auto failureOf = [](int error) {
        ConnectorNetworkFailure failure;
        failure.service = QStringLiteral("Todoist");
        failure.networkError = error;
        return failure;
    };
    QSet<QString> english;
    for (const QNetworkReply::NetworkError error : errors) {
        const ConnectorNetworkFailure failure = failureOf(int(error));
        const QString inEnglish = failure.message(InterfaceLanguage::english);
        EXPECT_TRUE(inEnglish.startsWith(QStringLiteral("The request to Todoist failed: "))) << inEnglish.toStdString();
        EXPECT_FALSE(inEnglish.contains(QString::number(int(error)))) << inEnglish.toStdString();
        english.insert(inEnglish);
        for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
            if (language == InterfaceLanguage::english)
                continue;
            const QString text = failure.message(language);
            EXPECT_TRUE(text.contains(QStringLiteral("Todoist"))) << text.toStdString();
            // Neither the sentence nor the reason stays English.
            const QString reason = inEnglish.mid(inEnglish.indexOf(QLatin1Char(':')) + 2).chopped(1);
            EXPECT_FALSE(text.contains(QStringLiteral("failed")) || text.contains(reason))
                << rawValue(language).toStdString() << ": " << text.toStdString();
        }
    }
    // The common failures are told apart.
    EXPECT_EQ(english.size(), qsizetype(std::size(errors)));
    EXPECT_EQ(failureOf(QNetworkReply::HostNotFoundError).serverDebugDetail(),
        QStringLiteral("The request to Todoist failed: the server's address could not be found. (network error 3)"));
}

TEST_F(ProviderRequestPathTest, AnAnswerPastTheCapIsRefused)
{
    server.route("/big", [](const LoopbackHttpRequest&) { return LoopbackHttpResponse::json(200, QByteArray(5000, 'x')); });
    ProviderRequestPath::Options options;
    options.maximumResponseBytes = 1000;
    const auto result = sent(network, tokenRequest("/big"), options);
    ASSERT_FALSE(result);
    const auto* error = result.error().as<MCPClientManagerError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCase(), MCPClientManagerError::Case::invalidResponse);
}

TEST_F(ProviderRequestPathTest, ARefusedAuthorizationSendsNothing)
{
    bool asked = false;
    ProviderRequestPath::Options options;
    options.authorizeWrite = [&]() -> std::optional<ConnectorFailure> {
        asked = true;
        return ConnectorFailure(MCPClientManagerError::plain(MCPClientManagerError::Case::missingConnector));
    };
    const auto result = sent(network, tokenRequest("/x"), options);
    ASSERT_FALSE(result);
    EXPECT_TRUE(asked);
    EXPECT_EQ(result.error().as<MCPClientManagerError>()->errorCase(), MCPClientManagerError::Case::missingConnector);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ProviderRequestPathTest, AuthorizationRunsOnceImmediatelyBeforeTheOneRequest)
{
    int asked = 0;
    server.route("/x", [&](const LoopbackHttpRequest&) {
        EXPECT_EQ(asked, 1);
        return LoopbackHttpResponse::json(200, "{}");
    });
    ProviderRequestPath::Options options;
    options.authorizeWrite = [&]() -> std::optional<ConnectorFailure> {
        EXPECT_TRUE(server.requests().isEmpty());
        ++asked;
        return std::nullopt;
    };
    ASSERT_TRUE(sent(network, tokenRequest("/x"), options));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ProviderRequestPathTest, OnlyHttpsOrAnAllowedLoopbackIsAnAddress)
{
    EXPECT_TRUE(ProviderRequestPath::acceptsURL(QUrl(QStringLiteral("https://api.example.com/x"))));
    EXPECT_TRUE(ProviderRequestPath::acceptsURL(server.url(QStringLiteral("/x"))));
    EXPECT_FALSE(ProviderRequestPath::acceptsURL(QUrl(QStringLiteral("http://api.example.com/x"))));
    EXPECT_FALSE(ProviderRequestPath::acceptsURL(QUrl(QStringLiteral("http://localhost:1/x"))));
    EXPECT_FALSE(ProviderRequestPath::acceptsURL(QUrl(QStringLiteral("ftp://127.0.0.1/x"))));
    loopback_providers::setAllowedForTesting(false);
    EXPECT_FALSE(ProviderRequestPath::acceptsURL(server.url(QStringLiteral("/x"))));
    const auto result = sent(network, tokenRequest("/x"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().as<MCPClientManagerError>()->errorCase(), MCPClientManagerError::Case::invalidEndpoint);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ProviderServiceHostsTest, TestHostsTakeOnlyAllowedLoopbackAddresses)
{
    const ProviderServiceHosts built = ProviderServiceHosts::built();
    EXPECT_EQ(built.flomo.scheme(), QStringLiteral("https"));
    const QUrl loopback(QStringLiteral("http://127.0.0.1:9"));
    const QUrl foreign(QStringLiteral("https://evil.example"));
    {
        ScopedLoopbackProviders allowed;
        ScopedLoopbackProviders::set(ProviderServiceHosts { loopback, foreign, loopback, loopback, loopback });
        const ProviderServiceHosts current = ProviderServiceHosts::current();
        EXPECT_EQ(current.flomo, loopback);
        EXPECT_EQ(current.todoist, built.todoist);
    }
    EXPECT_EQ(ProviderServiceHosts::current(), built);
}

struct RedactionCase {
    const char* name;
    QByteArray body;
    QString expected;
};

TEST(RedactedHTTPErrorBodyTest, MasksSecretsAndKeepsTheRest)
{
    const QList<RedactionCase> cases {
        { "bearer", "auth failed for Bearer   abc.DEF-123~+/= now", QStringLiteral("auth failed for Bearer   [redacted] now") },
        { "bearer lower case", "bearer xyz", QStringLiteral("bearer [redacted]") },
        { "json token", R"({"token": "s3cr3t", "ok": 1})", QStringLiteral(R"({"token": "[redacted]", "ok": 1})") },
        { "json api_key", R"({"api_key":"k"})", QStringLiteral(R"({"api_key":"[redacted]"})") },
        { "json api-key", R"({"api-key":"k"})", QStringLiteral(R"({"api-key":"[redacted]"})") },
        { "json apikey", R"({"APIKEY":"k"})", QStringLiteral(R"({"APIKEY":"[redacted]"})") },
        { "json password", R"({"password" : "p w"})", QStringLiteral(R"({"password" : "[redacted]"})") },
        { "json client_secret", R"({"client_secret":"c"})", QStringLiteral(R"({"client_secret":"[redacted]"})") },
        { "json secret", R"({"Secret": "c d"})", QStringLiteral(R"({"Secret": "[redacted]"})") },
        { "json authorization", R"({"authorization":"Basic dXNlcg=="})", QStringLiteral(R"({"authorization":"[redacted]"})") },
        // Rule 2 masks the quoted value, then rule 3 takes the quotes as part of the plain value.
        { "unquoted key, quoted value", R"(token = "abc", x)", QStringLiteral("token = [redacted], x") },
        { "json refresh_token", R"({"refresh_token":"r"})", QStringLiteral(R"({"refresh_token":"[redacted]"})") },
        { "plain", "token=abc, next=1; password=pw;x", QStringLiteral("token=[redacted], next=1; password=[redacted];x") },
        { "access_token plain", "access_token=abc def", QStringLiteral("access_token=[redacted] def") },
        { "x-api-key header", "x-api-key: abc", QStringLiteral("x-api-key: [redacted]") },
        { "header echo", "Authorization: Bearer abc123", QStringLiteral("Authorization: [redacted] [redacted]") },
        { "not utf-8", QByteArray("\xff\xfe oops", 7), QString() },
        { "nothing to mask", "plain error", QStringLiteral("plain error") },
    };
    for (const RedactionCase& c : cases)
        EXPECT_EQ(redactedHTTPErrorBody(c.body), c.expected) << c.name;
}

TEST(RedactedHTTPErrorBodyTest, CutsAt300BytesBeforeMasking)
{
    const QByteArray ascii(400, 'a');
    EXPECT_EQ(redactedHTTPErrorBody(ascii), QString(300, QLatin1Char('a')));

    // "é" is two bytes: the cut at 300 falls inside it.
    const QByteArray split = QByteArray(299, 'a') + "\xc3\xa9" + "tail";
    EXPECT_EQ(redactedHTTPErrorBody(split), QString());
}

TEST(RedactedHTTPErrorBodyTest, AQuotedSecretCutShortIsMaskedToTheEnd)
{
    // The closing quote lies past the cut: the value must not stay in the clear.
    const QByteArray head = R"({"message":"bad", "access_token": ")";
    const QByteArray body = head + QByteArray(400, 'S') + R"("})";
    const QString redacted = redactedHTTPErrorBody(body);
    EXPECT_FALSE(redacted.contains(QLatin1Char('S'))) << redacted.toStdString();
    EXPECT_EQ(redacted, QString::fromUtf8(head) + QStringLiteral("[redacted]"));
}

} // namespace
} // namespace venkal
