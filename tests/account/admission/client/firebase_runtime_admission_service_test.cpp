#include "account/admission/client/firebase_runtime_admission_service.h"

#include "tests/support/services/loopback_http_server.h"
#include "tests/support/runner/test_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;
using testing::LoopbackHttpRequest;
using testing::LoopbackHttpResponse;

const QDateTime kServiceNow = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
const QString kServiceSessionToken = QString(43, QLatin1Char('s'));
const QUuid kServiceRecording = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));

QJsonObject serviceBodyOf(const LoopbackHttpRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

class AdmissionServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        loopback_backends::setLoopbackBackendsAllowedForTesting(true);
        const QString origin = server.url(QStringLiteral("/")).toString().chopped(1);
        hosts = AdmissionBackendHosts::fromOrigins(origin, origin);
    }

    FirebaseRuntimeAdmissionService service(double timeoutSeconds = 15)
    {
        return FirebaseRuntimeAdmissionService(&network, hosts, timeoutSeconds, [] { return kServiceNow; });
    }

    RuntimeAdmissionSessionBinding sessionBinding() const
    {
        return { "ns", "install-1", server.url(QStringLiteral("/runtime_admission")).toString() };
    }

    RuntimeAdmissionBinding permitBinding() const
    {
        return { "ns", "install-1", kServiceRecording, RuntimeAdmissionEndpointScope::expressionPolishAudioV2,
            server.url(QStringLiteral("/runtime_admission")).toString() };
    }

    RuntimeAdmissionSessionCredential offeredSession() const
    {
        return { kServiceSessionToken, kServiceNow.addSecs(600), kServiceNow.addSecs(300), 2, sessionBinding(), true };
    }

    void answer(LoopbackHttpResponse response)
    {
        server.route("/runtime_admission", [response](const LoopbackHttpRequest&) { return response; });
    }

    FirebaseRuntimeAdmissionService::SessionAvailabilityResult agentSession(
        std::optional<RuntimeAdmissionSessionCredential> offered = std::nullopt,
        FirebaseRuntimeAdmissionService::SessionRejectionHandler onRejected = {}, QString idToken = " id-token ")
    {
        FirebaseRuntimeAdmissionService client = service();
        return testing::resultOf(client.prepareAgentSession(
            sessionBinding(), offered, idToken, QStringLiteral("1.2.3"), std::move(onRejected)));
    }

    testing::LoopbackHttpServer server;
    QNetworkAccessManager network;
    AdmissionBackendHosts hosts;
};

QByteArray serviceAgentMetadata(bool available)
{
    QJsonObject object { { "schema_version", "agent-admission-v1" }, { "reusable_session_available", available } };
    if (available) {
        object.insert("session_token", kServiceSessionToken);
        object.insert("session_expires_at", "2026-03-01T11:00:00Z");
        object.insert("auth_fresh_until", "2026-03-01T10:30:00Z");
        object.insert("access_version", 4);
        object.insert("admission_mode", "full_revalidation");
    } else {
        object.insert("reason", "disabled");
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST_F(AdmissionServiceFixture, AgentSessionRequestCarriesTheFrameAndYieldsABatchSession)
{
    answer(LoopbackHttpResponse::json(200, serviceAgentMetadata(true)));
    const auto result = agentSession(offeredSession());
    ASSERT_TRUE(result) << result.error().diagnosticDetail().toStdString();
    ASSERT_TRUE(result->credential);
    EXPECT_EQ(result->credential->accessVersion, 4);
    EXPECT_TRUE(result->credential->batchOnly);
    EXPECT_EQ(result->credential->binding, sessionBinding());

    const LoopbackHttpRequest request = *server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Authorization"), "Bearer id-token");
    EXPECT_EQ(request.headerValues("X-Venkal-Installation-ID"), QList<QByteArray> { "install-1" });
    EXPECT_EQ(request.header("Cache-Control"), "no-store");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_TRUE(request.header("X-Venkal-Platform"));
    const QJsonObject body = serviceBodyOf(request);
    EXPECT_EQ(body.value("mode").toString(), "agent_session_v1");
    EXPECT_EQ(body.value("version").toString(), "1.2.3");
    EXPECT_EQ(body.value("session_token").toString(), kServiceSessionToken);
}

TEST_F(AdmissionServiceFixture, AgentSessionAnswersMapToAvailabilityOrErrors)
{
    struct Case {
        const char* name;
        LoopbackHttpResponse response;
        bool offerSession;
        std::optional<AdmissionError> error; // none: unavailable
    };
    const QByteArray unsupported = R"({"error_code":"unsupported_runtime_admission_mode"})";
    const Case cases[] = {
        { "disabled", LoopbackHttpResponse::json(200, serviceAgentMetadata(false)), false, std::nullopt },
        { "disabled with a token", LoopbackHttpResponse::json(200,
              R"({"schema_version":"agent-admission-v1","reusable_session_available":false,"reason":"disabled","session_token":"x"})"),
            false, AdmissionError::invalidResponse() },
        { "no availability", LoopbackHttpResponse::json(200, R"({"schema_version":"agent-admission-v1"})"), false,
            AdmissionError::invalidResponse() },
        { "unsupported mode, nothing offered", LoopbackHttpResponse::json(400, unsupported), false, std::nullopt },
        { "unsupported mode, session offered", LoopbackHttpResponse::json(400, unsupported), true,
            AdmissionError::server(400, "unsupported_runtime_admission_mode") },
        { "204 is no success", LoopbackHttpResponse::text(204, ""), false, AdmissionError::server(204, "runtime_admission_failed") },
        { "not JSON", LoopbackHttpResponse::text(503, "<html>down</html>"), false,
            AdmissionError::server(503, "runtime_admission_failed") },
        { "unknown code", LoopbackHttpResponse::json(500, R"({"error_code":"something_new"})"), false,
            AdmissionError::server(500, "runtime_admission_unknown_server_error") },
        { "error key trimmed", LoopbackHttpResponse::json(500, R"({"error_code":"","error":"  internal_error "})"), false,
            AdmissionError::server(500, "internal_error") },
        { "update", LoopbackHttpResponse::json(426, R"({"error_code":"client_version_unsupported"})"), false,
            AdmissionError::updateRequired(VenkalUpdateInfo::parse(
                QJsonObject { { "error_code", "client_version_unsupported" } }, std::nullopt).value()) },
        { "oversize", LoopbackHttpResponse::json(200, QByteArray(70000, ' ') + serviceAgentMetadata(true)), false,
            AdmissionError::invalidResponse() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.response);
        const auto result = agentSession(c.offerSession ? std::optional(offeredSession()) : std::nullopt);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error) << result.error().diagnosticDetail().toStdString();
        } else {
            ASSERT_TRUE(result) << result.error().diagnosticDetail().toStdString();
            EXPECT_FALSE(result->isAvailable());
        }
    }
}

TEST_F(AdmissionServiceFixture, ARejectedOfferIsReportedBeforeTheError)
{
    answer(LoopbackHttpResponse::json(401, R"({"error_code":"runtime_session_revoked"})"));
    std::vector<RuntimeAdmissionSessionRejection> told;
    const auto result = agentSession(offeredSession(), [&](RuntimeAdmissionSessionRejection r) { told.push_back(r); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AdmissionError::server(401, "runtime_session_revoked"));
    EXPECT_EQ(told, std::vector { RuntimeAdmissionSessionRejection::revoked });

    // Without an offer nothing is rejected.
    told.clear();
    ASSERT_FALSE(agentSession(std::nullopt, [&](RuntimeAdmissionSessionRejection r) { told.push_back(r); }));
    EXPECT_TRUE(told.empty());
}

TEST_F(AdmissionServiceFixture, RedirectsAreAnswersAndNeverFollowed)
{
    bool targetContacted = false;
    server.route("/elsewhere", [&](const LoopbackHttpRequest&) {
        targetContacted = true;
        return LoopbackHttpResponse::json(200, serviceAgentMetadata(true));
    });
    LoopbackHttpResponse redirect = LoopbackHttpResponse::text(307, "");
    redirect.headers.append({ "Location", server.url(QStringLiteral("/elsewhere")).toEncoded() });
    answer(redirect);
    const auto result = agentSession();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AdmissionError::server(307, "runtime_admission_failed"));
    EXPECT_FALSE(targetContacted);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(AdmissionServiceFixture, NothingIsSentWithoutCredentialsOrOverPlainHttp)
{
    answer(LoopbackHttpResponse::json(200, serviceAgentMetadata(true)));
    const auto blank = agentSession(std::nullopt, {}, QStringLiteral("  "));
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), AdmissionError::missingAuthentication());

    FirebaseRuntimeAdmissionService client = service();
    const auto noVersion = testing::resultOf(
        client.prepareAgentSession(sessionBinding(), std::nullopt, QStringLiteral("id"), QStringLiteral(" "), {}));
    ASSERT_FALSE(noVersion);
    EXPECT_EQ(noVersion.error(), AdmissionError::missingAuthentication());

    loopback_backends::setLoopbackBackendsAllowedForTesting(false);
    const auto plain = agentSession();
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), AdmissionError::invalidEndpoint());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AdmissionServiceFixture, AStalledAnswerTimesOutAndACancelledCallerIsCancelled)
{
    answer(LoopbackHttpResponse::hanging());
    FirebaseRuntimeAdmissionService quick = service(0.3);
    const auto stalled = testing::resultOf(
        quick.prepareAgentSession(sessionBinding(), std::nullopt, QStringLiteral("id"), QStringLiteral("1"), {}));
    ASSERT_FALSE(stalled);
    EXPECT_TRUE(stalled.error().isTimedOut()) << stalled.error().diagnosticDetail().toStdString();

    CancellationToken cancellation;
    FirebaseRuntimeAdmissionService client = service();
    auto waiting = client.prepareAgentSession(
        sessionBinding(), std::nullopt, QStringLiteral("id"), QStringLiteral("1"), {}, cancellation);
    ASSERT_TRUE(testing::waitUntil([&] { return server.requests().size() == 2; }));
    cancellation.cancel();
    const auto cancelled = testing::resultOf(waiting);
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancellation());
}

QJsonObject servicePermitAnswer()
{
    return QJsonObject {
        { "schema_version", "runtime-admission-v1" },
        { "session_token", "  session-token  " },
        { "session_expires_at", "2026-03-01T11:00:00Z" },
        { "auth_fresh_until", "2026-03-01T10:30:00.500Z" },
        { "execution_permit", "permit-token" },
        { "permit_expires_at", "2026-03-01T10:05:00Z" },
        { "recording_id", kServiceRecording.toString(QUuid::WithoutBraces).toLower() },
        { "endpoint_scope", "expression_polish_audio_v2" },
        { "access_version", 7 },
        { "admission_mode", " prewarm " },
        { "timings", QJsonObject { { "total_ms", 42 } } },
    };
}

TEST_F(AdmissionServiceFixture, PermitRequestYieldsSessionAndPermitForTheRecording)
{
    server.route("/runtime_admission", [](const LoopbackHttpRequest&) {
        return LoopbackHttpResponse::json(201, QJsonDocument(servicePermitAnswer()).toJson());
    });
    FirebaseRuntimeAdmissionService client = service();
    const QUrl function = server.url(QStringLiteral("/expression_polish_audio_v2"));
    const auto result = testing::resultOf(client.prepare(
        function, permitBinding(), offeredSession(), QStringLiteral("id"), QStringLiteral("1.0"), {}));
    ASSERT_TRUE(result) << result.error().diagnosticDetail().toStdString();
    EXPECT_EQ(result->session.token, "session-token");
    EXPECT_FALSE(result->session.batchOnly);
    EXPECT_EQ(result->session.binding, sessionBinding());
    EXPECT_EQ(result->permit.token, "permit-token");
    EXPECT_EQ(result->permit.binding, permitBinding());
    EXPECT_EQ(result->permit.accessVersion, 7);
    EXPECT_EQ(result->admissionMode, "prewarm");
    EXPECT_EQ(result->totalMilliseconds, 42);

    const LoopbackHttpRequest request = *server.lastRequest();
    const QJsonObject body = serviceBodyOf(request);
    EXPECT_EQ(body.value("recording_id").toString(), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(body.value("endpoint_scope").toString(), "expression_polish_audio_v2");
    EXPECT_EQ(body.value("session_token").toString(), kServiceSessionToken);
    EXPECT_FALSE(request.header("Cache-Control"));
}

TEST_F(AdmissionServiceFixture, PermitAnswersThatDoNotBelongAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
    };
    const Case cases[] = {
        { "upper-case recording", [](QJsonObject& o) { o["recording_id"] = kServiceRecording.toString(QUuid::WithoutBraces).toUpper(); } },
        { "other scope", [](QJsonObject& o) { o["endpoint_scope"] = "cross_language_audio_v2"; } },
        { "permit after the session", [](QJsonObject& o) { o["permit_expires_at"] = "2026-03-01T11:00:01Z"; } },
        { "permit after auth freshness", [](QJsonObject& o) { o["permit_expires_at"] = "2026-03-01T10:31:00Z"; } },
        { "129-character session", [](QJsonObject& o) { o["session_token"] = QString(129, QLatin1Char('x')); } },
        { "header injection", [](QJsonObject& o) { o["execution_permit"] = "a\r\nX: y"; } },
        { "access version 0", [](QJsonObject& o) { o["access_version"] = 0; } },
        { "blank mode", [](QJsonObject& o) { o["admission_mode"] = "  "; } },
        { "mistyped", [](QJsonObject& o) { o["access_version"] = "7"; } },
    };
    FirebaseRuntimeAdmissionService client = service();
    const QUrl function = server.url(QStringLiteral("/expression_polish_audio_v2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject answerObject = servicePermitAnswer();
        c.change(answerObject);
        answer(LoopbackHttpResponse::json(200, QJsonDocument(answerObject).toJson()));
        const auto result = testing::resultOf(
            client.prepare(function, permitBinding(), std::nullopt, QStringLiteral("id"), QStringLiteral("1.0"), {}));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), AdmissionError::invalidResponseBinding());
    }

    // An expired offer, or a function that is not the binding's, is refused before sending.
    server.clearRequests();
    RuntimeAdmissionSessionCredential expired = offeredSession();
    expired.expiresAt = kServiceNow;
    const auto stale = testing::resultOf(
        client.prepare(function, permitBinding(), expired, QStringLiteral("id"), QStringLiteral("1.0"), {}));
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error(), AdmissionError::invalidResponseBinding());
    const auto wrongFunction = testing::resultOf(client.prepare(server.url(QStringLiteral("/cross_language_audio_v2")),
        permitBinding(), std::nullopt, QStringLiteral("id"), QStringLiteral("1.0"), {}));
    ASSERT_FALSE(wrongFunction);
    EXPECT_EQ(wrongFunction.error(), AdmissionError::invalidEndpoint());
    EXPECT_TRUE(server.requests().isEmpty());
}

QByteArray serviceAuthorityAnswer()
{
    const QDateTime issued = QDateTime::currentDateTimeUtc().addSecs(-10);
    return QJsonDocument(QJsonObject {
                             { "schema_version", "task-authority-v1" },
                             { "reusable_authority_available", true },
                             { "authority_token", "authority.token" },
                             { "issued_at", issued.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")) },
                             { "security_expires_at", issued.addSecs(600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")) },
                             { "refresh_after_seconds", 300 },
                             { "admission_mode", "authority_renewed" },
                         })
        .toJson();
}

TEST_F(AdmissionServiceFixture, TaskAuthorityRequestOffersThePreviousTokenAndBindsTheBearer)
{
    answer(LoopbackHttpResponse::json(200, serviceAuthorityAnswer()));
    FirebaseRuntimeAdmissionService client(&network, hosts, 15, [] { return QDateTime::currentDateTimeUtc(); });
    TaskAuthorityCredential previous;
    previous.token = QStringLiteral("old.token");
    previous.binding = sessionBinding();
    const auto result = testing::resultOf(
        client.prepareTaskAuthority(sessionBinding(), previous, QStringLiteral("id.token"), QStringLiteral(" 1.0 ")));
    ASSERT_TRUE(result) << result.error().diagnosticDetail().toStdString();
    ASSERT_TRUE(result->credential);
    EXPECT_EQ(result->credential->bearerHash, taskAuthorityBearerHash(QStringLiteral("id.token")));
    const LoopbackHttpRequest request = *server.lastRequest();
    EXPECT_EQ(request.header("Authorization"), "Bearer id.token");
    const QJsonObject body = serviceBodyOf(request);
    EXPECT_EQ(body.value("authority_token").toString(), "old.token");
    EXPECT_EQ(body.value("mode").toString(), "task_authority_v1");
    EXPECT_EQ(body.value("version").toString(), "1.0");

    // Unsupported mode: no authority on a first request, an error on a renewal.
    answer(LoopbackHttpResponse::json(400, R"({"error_code":"unsupported_runtime_admission_mode"})"));
    const auto first = testing::resultOf(
        client.prepareTaskAuthority(sessionBinding(), std::nullopt, QStringLiteral("id"), QStringLiteral("1.0")));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isAvailable());
    EXPECT_FALSE(serviceBodyOf(*server.lastRequest()).contains("authority_token"));
    const auto renewal = testing::resultOf(
        client.prepareTaskAuthority(sessionBinding(), previous, QStringLiteral("id"), QStringLiteral("1.0")));
    ASSERT_FALSE(renewal);
    EXPECT_EQ(renewal.error(), AdmissionError::server(400, "unsupported_runtime_admission_mode"));

    answer(LoopbackHttpResponse::json(200, QByteArray(16385, ' ')));
    const auto oversize = testing::resultOf(
        client.prepareTaskAuthority(sessionBinding(), std::nullopt, QStringLiteral("id"), QStringLiteral("1.0")));
    ASSERT_FALSE(oversize);
    EXPECT_EQ(oversize.error(), AdmissionError::invalidResponse());

    server.clearRequests();
    for (const auto& [token, version] : { std::pair { QString(), QStringLiteral("1") }, std::pair { QStringLiteral("id"), QStringLiteral(" ") } }) {
        const auto refused = testing::resultOf(client.prepareTaskAuthority(sessionBinding(), std::nullopt, token, version));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), AdmissionError::invalidEndpoint());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace venkal
