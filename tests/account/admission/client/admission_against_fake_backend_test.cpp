// The admission client and broker against the test backend, which checks every request the
// way the backend does and issues real-format credentials: each test runs once against the
// production admission function and once against the internal-test one.
#include "account/admission/client/firebase_runtime_admission_service.h"
#include "account/admission/broker/live_agent_runtime_admission.h"
#include "tests/account/admission/manual_admission_clock.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using Error = RuntimeAdmissionServiceError;
using testing::VenkalFakeBackend;
using Scripted = VenkalFakeBackend::ScriptedReply;
using Mode = VenkalFakeBackend::AdmissionMode;

const QString kAgainstFakeVersion = QStringLiteral("1.0.0");

std::string againstFakeDetail(const Error& error)
{
    return error.diagnosticDetail().toStdString();
}

class AdmissionFakeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.isListening());
        loopback_backends::setLoopbackBackendsAllowedForTesting(true);
        backend.acceptIDToken(QStringLiteral("id-token-a"), QStringLiteral("account-a"));
        backend.acceptIDToken(QStringLiteral("id-token-a2"), QStringLiteral("account-a"));
        backend.clock = [clock = clock] { return clock->now(); };
        const QString origin = backend.origin().toString();
        loopbackHosts = AdmissionBackendHosts::fromOrigins(origin, origin);
    }

    bool testMode() const { return againstTestFunctions; }
    QString admissionName() const
    {
        return testMode() ? QStringLiteral("runtime_admission_test") : QStringLiteral("runtime_admission");
    }
    QUrl function(const QString& name) const { return backend.functionURL(name + (testMode() ? "_test" : "")); }
    RuntimeAdmissionSessionBinding binding() const
    {
        return { QStringLiteral("account-a"), QStringLiteral("install-1"), backend.functionURL(admissionName()).toString() };
    }

    FirebaseRuntimeAdmissionService service(double timeoutSeconds = 15)
    {
        return FirebaseRuntimeAdmissionService(
            &network, loopbackHosts, timeoutSeconds, [clock = clock] { return clock->now(); });
    }

    FirebaseRuntimeAdmissionService::SessionAvailabilityResult agentSession(
        std::optional<RuntimeAdmissionSessionCredential> offered = std::nullopt,
        FirebaseRuntimeAdmissionService::SessionRejectionHandler onRejected = {})
    {
        FirebaseRuntimeAdmissionService client = service();
        return testing::resultOf(client.prepareAgentSession(
            binding(), offered, QStringLiteral("id-token-a"), kAgainstFakeVersion, std::move(onRejected)));
    }

    FirebaseRuntimeAdmissionService::AuthorityAvailabilityResult taskAuthority(
        std::optional<TaskAuthorityCredential> previous = std::nullopt, const QString& idToken = QStringLiteral("id-token-a"))
    {
        FirebaseRuntimeAdmissionService client = service();
        return testing::resultOf(client.prepareTaskAuthority(binding(), previous, idToken, kAgainstFakeVersion));
    }

    FirebaseRuntimeAdmissionService::PreparationResult permit(const QUuid& recording)
    {
        const RuntimeAdmissionBinding permitBinding { QStringLiteral("account-a"), QStringLiteral("install-1"), recording,
            RuntimeAdmissionEndpointScope::expressionPolishAudioV2, backend.functionURL(admissionName()).toString() };
        FirebaseRuntimeAdmissionService client = service();
        return testing::resultOf(client.prepare(function(QStringLiteral("expression_polish_audio_v2")), permitBinding,
            std::nullopt, QStringLiteral("id-token-a"), kAgainstFakeVersion, {}));
    }

    void expectNoClientFaults() const
    {
        EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join(u'\n').toStdString();
    }

    bool againstTestFunctions = false;
    std::shared_ptr<testing::ManualAdmissionClock> clock = std::make_shared<testing::ManualAdmissionClock>();
    VenkalFakeBackend backend;
    QNetworkAccessManager network;
    AdmissionBackendHosts loopbackHosts;
};

// Parameter: true runs against "runtime_admission_test" and the "_test" functions.
class AdmissionAgainstFakeBackend : public AdmissionFakeFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        againstTestFunctions = GetParam();
        AdmissionFakeFixture::SetUp();
    }
};

TEST_P(AdmissionAgainstFakeBackend, AgentSessionsAreIssuedOfferedBackAndRetiredOnTheBackendsWord)
{
    const auto first = agentSession();
    ASSERT_TRUE(first) << againstFakeDetail(first.error());
    ASSERT_TRUE(first->credential);
    const RuntimeAdmissionSessionCredential session = *first->credential;
    const auto issued = backend.sessions().find(session.token);
    ASSERT_NE(issued, backend.sessions().end()) << "the client kept a token the backend never issued";
    EXPECT_EQ(issued->second.endpoint, admissionName());
    EXPECT_EQ(session.expiresAt, issued->second.expiresAt);
    EXPECT_EQ(session.authFreshUntil, issued->second.authFreshUntil);
    EXPECT_EQ(session.accessVersion, 1);
    EXPECT_TRUE(session.batchOnly);
    EXPECT_EQ(session.binding, binding());
    EXPECT_EQ(backend.admissionCalls().last().request.query, "version=" + kAgainstFakeVersion.toUtf8());

    const auto again = agentSession(session);
    ASSERT_TRUE(again) << againstFakeDetail(again.error());
    ASSERT_TRUE(again->credential);
    EXPECT_EQ(again->credential->token, session.token);

    backend.revokeSession(session.token);
    std::optional<RuntimeAdmissionSessionRejection> told;
    const auto refused = agentSession(session, [&told](RuntimeAdmissionSessionRejection reason) { told = reason; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Error::server(401, QStringLiteral("runtime_session_revoked")));
    EXPECT_EQ(told, RuntimeAdmissionSessionRejection::revoked);

    backend.sessionsAvailable = false;
    const auto disabled = agentSession();
    ASSERT_TRUE(disabled) << againstFakeDetail(disabled.error());
    EXPECT_FALSE(disabled->isAvailable());
    expectNoClientFaults();
}

TEST_P(AdmissionAgainstFakeBackend, TaskAuthoritiesAreBoundToTheBearerAndRenewedByTheNextOne)
{
    const auto granted = taskAuthority();
    ASSERT_TRUE(granted) << againstFakeDetail(granted.error());
    ASSERT_TRUE(granted->credential);
    const TaskAuthorityCredential first = *granted->credential;
    const auto issued = backend.authorities().find(first.token);
    ASSERT_NE(issued, backend.authorities().end());
    EXPECT_EQ(first.bearerHash, issued->second.bearerHash) << "client and backend hash the bearer alike";
    EXPECT_EQ(first.issuedAt, issued->second.issuedAt);
    EXPECT_EQ(first.securityExpiresAt, issued->second.expiresAt);
    EXPECT_EQ(first.refreshAfterSeconds, 300);
    EXPECT_EQ(first.binding, binding());

    const auto renewed = taskAuthority(first, QStringLiteral("id-token-a2"));
    ASSERT_TRUE(renewed) << againstFakeDetail(renewed.error());
    ASSERT_TRUE(renewed->credential);
    EXPECT_NE(renewed->credential->token, first.token);
    EXPECT_EQ(renewed->credential->bearerHash, VenkalFakeBackend::bearerHash(QStringLiteral("id-token-a2")));
    const QJsonObject body = QJsonDocument::fromJson(backend.admissionCalls().last().request.body).object();
    EXPECT_EQ(body.value(QStringLiteral("authority_token")).toString(), first.token);

    backend.taskAuthorityAvailable = false;
    const auto disabled = taskAuthority();
    ASSERT_TRUE(disabled) << againstFakeDetail(disabled.error());
    EXPECT_FALSE(disabled->isAvailable());

    // An unsupported mode is no authority at first, and a failure for a renewal.
    backend.taskAuthorityModeSupported = false;
    const auto unsupported = taskAuthority();
    ASSERT_TRUE(unsupported) << againstFakeDetail(unsupported.error());
    EXPECT_FALSE(unsupported->isAvailable());
    const auto unsupportedRenewal = taskAuthority(first);
    ASSERT_FALSE(unsupportedRenewal);
    EXPECT_EQ(unsupportedRenewal.error(), Error::server(400, QStringLiteral("unsupported_runtime_admission_mode")));
    expectNoClientFaults();
}

TEST_P(AdmissionAgainstFakeBackend, APermitComesWithItsSessionForTheRecording)
{
    const QUuid recording = QUuid::createUuid();
    const auto prepared = permit(recording);
    ASSERT_TRUE(prepared) << againstFakeDetail(prepared.error());
    const auto issued = backend.permits().find(prepared->permit.token);
    ASSERT_NE(issued, backend.permits().end());
    EXPECT_EQ(issued->second.recordingID, recording.toString(QUuid::WithoutBraces));
    EXPECT_EQ(issued->second.endpoint, admissionName());
    EXPECT_EQ(prepared->permit.expiresAt, issued->second.expiresAt);
    EXPECT_EQ(prepared->permit.binding.recordingID, recording);
    EXPECT_FALSE(prepared->session.batchOnly);
    EXPECT_EQ(prepared->session.token, QString(backend.sessions().begin()->first));
    EXPECT_EQ(prepared->admissionMode, QStringLiteral("full_revalidation"));
    EXPECT_EQ(prepared->totalMilliseconds, 42);

    // The same recording again: the backend refuses to admit it twice once it was used, and
    // the client reports that as the backend's error.
    backend.enqueueAdmission(Mode::executionPermit,
        Scripted::error(409, QStringLiteral("runtime_recording_already_consumed")));
    const auto twice = permit(recording);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), Error::server(409, QStringLiteral("runtime_recording_already_consumed")));
    expectNoClientFaults();
}

INSTANTIATE_TEST_SUITE_P(BothAdmissionFunctions, AdmissionAgainstFakeBackend, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Test" : "Production"; });

// Answers that are wrong, hostile or absent end in an error and store nothing.
class AdmissionAgainstHostileFakeBackend : public AdmissionFakeFixture { };

TEST_F(AdmissionAgainstHostileFakeBackend, EveryBadAnswerFailsClosed)
{
    using Check = std::function<bool(const Error&)>;
    const auto is = [](Error expected) { return Check([expected](const Error& e) { return e == expected; }); };
    const auto failed = [](int status) {
        return Check([status](const Error& e) { return e == Error::server(status, QStringLiteral("runtime_admission_failed")); });
    };
    const auto edit = [](const char* key, QJsonValue value) {
        return Scripted::edited([key, value](QJsonObject& body) {
            if (value.isUndefined())
                body.remove(QLatin1String(key));
            else
                body.insert(QLatin1String(key), value);
        });
    };
    struct Case {
        const char* name;
        Mode mode;
        Scripted reply;
        Check expected; // empty: the answer is accepted
    };
    const Case cases[] = {
        { "redirect", Mode::agentSession, Scripted::redirect(307), failed(307) },
        { "not JSON", Mode::agentSession, Scripted::notJSON(503), failed(503) },
        { "update verdict", Mode::agentSession, Scripted::updateRequired(),
            [](const Error& e) { return e.kind() == Error::Kind::updateRequired; } },
        { "unknown code", Mode::agentSession, Scripted::error(500, QStringLiteral("teapot")),
            is(Error::server(500, QStringLiteral("runtime_admission_unknown_server_error"))) },
        { "metadata of 1025 bytes", Mode::agentSession, Scripted::padded(1025), is(Error::invalidResponse()) },
        { "other schema", Mode::agentSession, edit("schema_version", "agent-admission-v2"), is(Error::invalidResponse()) },
        { "no availability", Mode::agentSession, edit("reusable_session_available", QJsonValue::Undefined),
            is(Error::invalidResponse()) },
        { "time without zone", Mode::agentSession, edit("session_expires_at", "2026-03-01T11:00:00"),
            is(Error::invalidResponse()) },
        { "short session token", Mode::agentSession, edit("session_token", QString(42, QLatin1Char('a'))),
            is(Error::invalidResponse()) },
        { "authority of 16384 bytes", Mode::taskAuthority, Scripted::padded(16384), {} },
        { "authority of 16385 bytes", Mode::taskAuthority, Scripted::padded(16385), is(Error::invalidResponse()) },
        { "authority time with fractions", Mode::taskAuthority, edit("issued_at", "2026-03-01T10:00:00.000Z"),
            is(Error::invalidResponse()) },
        { "authority for 901 seconds", Mode::taskAuthority, edit("security_expires_at", "2026-03-01T10:15:01Z"),
            is(Error::invalidResponse()) },
        { "authority token with '+'", Mode::taskAuthority, edit("authority_token", "ta1+x"),
            is(Error::invalidResponse()) },
        { "granted with a reason", Mode::taskAuthority, edit("reason", "disabled"), is(Error::invalidResponse()) },
        { "permit for another recording", Mode::executionPermit, edit("recording_id", QUuid::createUuid().toString(QUuid::WithoutBraces)),
            is(Error::invalidResponseBinding()) },
        { "permit outliving the sign-in", Mode::executionPermit, edit("permit_expires_at", "2026-03-01T10:20:00Z"),
            is(Error::invalidResponseBinding()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.enqueueAdmission(c.mode, c.reply);
        std::optional<Error> error;
        bool stored = false;
        if (c.mode == Mode::agentSession) {
            const auto result = agentSession();
            error = result ? std::nullopt : std::optional(result.error());
            stored = result && result->isAvailable();
        } else if (c.mode == Mode::taskAuthority) {
            const auto result = taskAuthority();
            error = result ? std::nullopt : std::optional(result.error());
            stored = result && result->isAvailable();
        } else {
            const auto result = permit(QUuid::createUuid());
            error = result ? std::nullopt : std::optional(result.error());
            stored = bool(result);
        }
        if (!c.expected) {
            EXPECT_FALSE(error) << againstFakeDetail(*error);
            EXPECT_TRUE(stored);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_TRUE(c.expected(*error)) << againstFakeDetail(*error);
        EXPECT_FALSE(stored);
    }
    EXPECT_EQ(backend.redirectTargetVisits(), 0) << "a redirect was followed";
    expectNoClientFaults();
}

TEST_F(AdmissionAgainstHostileFakeBackend, AHungAnswerEndsAsATimeOutNotACancellation)
{
    backend.enqueueAdmission(Mode::taskAuthority, Scripted::hanging());
    FirebaseRuntimeAdmissionService client = service(0.3);
    const auto result = testing::resultOf(
        client.prepareTaskAuthority(binding(), std::nullopt, QStringLiteral("id-token-a"), kAgainstFakeVersion));
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().isCancellation());
    ASSERT_EQ(result.error().kind(), Error::Kind::transport) << againstFakeDetail(result.error());
    ASSERT_TRUE(result.error().transportError());
    EXPECT_EQ(result.error().transportError()->kind, BackendTransportError::Kind::timedOut);
}

// Admitted requests through the broker. With the loopback origin named as a backend host the
// admission endpoint serves task authorities; with other hosts it does not, and requests go in
// session mode.
class AdmittedAgainstFakeBackend : public AdmissionAgainstFakeBackend {
protected:
    void makeBroker(bool taskAuthorityEndpoint)
    {
        const AdmissionBackendHosts hosts = taskAuthorityEndpoint
            ? loopbackHosts
            : AdmissionBackendHosts { QStringLiteral("api.venkal.invalid"), QStringLiteral("test.venkal.invalid") };
        broker = std::make_unique<LiveAgentRuntimeAdmission>(clock, &network, 15, hosts);
        broker->updateIdentity(QStringLiteral("account-a"), QStringLiteral("install-1"));
        broker->registerIDToken(QStringLiteral("id-token-a"));
    }

    BackendHttpResponse send(const QString& idToken = QStringLiteral("id-token-a"),
        const QString& name = QStringLiteral("smart_reply"), const QList<QPair<QByteArray, QByteArray>>& extra = {})
    {
        RuntimeAdmissionExchange exchange;
        exchange.request = QNetworkRequest(function(name));
        exchange.request.setRawHeader("Authorization", "Bearer " + idToken.toUtf8());
        exchange.request.setRawHeader("Content-Type", "application/json");
        for (const auto& [header, value] : extra)
            exchange.request.setRawHeader(header, value);
        exchange.body = R"({"text":"hello"})";
        const auto result = testing::resultOf(
            broker->perform(exchange, &network, std::nullopt, nullptr, false, std::nullopt, {}, nullptr));
        EXPECT_TRUE(result) << againstFakeDetail(result.error());
        return result ? result.value() : BackendHttpResponse {};
    }

    const VenkalFakeBackend::FunctionCall& lastCall() const { return backend.functionCalls().last(); }

    std::unique_ptr<LiveAgentRuntimeAdmission> broker;
};

TEST_P(AdmittedAgainstFakeBackend, SessionModeCarriesTheSessionAndReplacesOneTheBackendRevoked)
{
    makeBroker(false);
    ASSERT_EQ(send().statusCode, 200);
    ASSERT_EQ(backend.admissionCalls().size(), 1);
    EXPECT_EQ(backend.admissionCalls().first().mode, QStringLiteral("agent_session_v1"));
    const QString first = QString::fromUtf8(lastCall().request.header("X-Venkal-Admission-Session").value_or(""));
    EXPECT_TRUE(backend.sessions().count(first)) << "the request carried the session the backend issued";
    EXPECT_EQ(lastCall().capability, QStringLiteral("agent_admission_v1"));
    EXPECT_EQ(lastCall().request.body, QByteArray(R"({"text":"hello"})"));

    // Fresh enough to be used again without asking.
    ASSERT_EQ(send().statusCode, 200);
    EXPECT_EQ(backend.admissionCalls().size(), 1);
    EXPECT_EQ(lastCall().request.header("X-Venkal-Admission-Session"), first.toUtf8());

    // The backend's refusal comes back as its answer; the session is retired and replaced.
    backend.revokeSession(first);
    const BackendHttpResponse refused = send();
    EXPECT_EQ(refused.statusCode, 401);
    EXPECT_EQ(QJsonDocument::fromJson(refused.body).object().value(QStringLiteral("error_code")),
        QStringLiteral("runtime_session_revoked"));
    ASSERT_EQ(send().statusCode, 200);
    const QByteArray replacement = lastCall().request.header("X-Venkal-Admission-Session").value_or("");
    EXPECT_FALSE(replacement.isEmpty());
    EXPECT_NE(replacement, first.toUtf8());
    expectNoClientFaults();
}

TEST_P(AdmittedAgainstFakeBackend, TaskAuthorityModeCarriesTheAuthorityOfTheCurrentBearer)
{
    makeBroker(true);
    ASSERT_EQ(send().statusCode, 200);
    EXPECT_EQ(lastCall().capability, QStringLiteral("task_authority_v1"));
    const QString first = QString::fromUtf8(lastCall().request.header("X-Venkal-Task-Authority").value_or(""));
    ASSERT_TRUE(backend.authorities().count(first));
    EXPECT_FALSE(lastCall().request.header("X-Venkal-Admission-Session"));
    EXPECT_FALSE(lastCall().verdictHeader);

    // The next ID token: the backend would refuse the old bearer's authority (403), so the
    // request must carry a new one.
    broker->registerIDToken(QStringLiteral("id-token-a2"));
    const BackendHttpResponse renewed = send(QStringLiteral("id-token-a2"));
    EXPECT_EQ(renewed.statusCode, 200) << renewed.body.constData();
    const QString second = QString::fromUtf8(lastCall().request.header("X-Venkal-Task-Authority").value_or(""));
    EXPECT_NE(second, first);

    // Withdrawn by the backend: its refusal is the answer, and the broker lets the authority go.
    backend.revokeAuthority(second);
    EXPECT_EQ(send(QStringLiteral("id-token-a2")).statusCode, 401);
    EXPECT_FALSE(broker->taskAuthority());
    EXPECT_EQ(send(QStringLiteral("id-token-a2")).statusCode, 200);
    EXPECT_EQ(backend.authorities().size(), 3u);
    expectNoClientFaults();
}

TEST_P(AdmittedAgainstFakeBackend, WithoutAnAuthorityAPermitRequestGoesThroughUnchanged)
{
    makeBroker(true);
    backend.taskAuthorityAvailable = false;
    const QUuid recording = QUuid::createUuid();
    const auto prepared = permit(recording);
    ASSERT_TRUE(prepared) << againstFakeDetail(prepared.error());
    const QList<QPair<QByteArray, QByteArray>> permitHeaders { { "X-Venkal-Runtime-Capability", "runtime_admission_v1" },
        { "X-Venkal-Execution-Permit", prepared->permit.token.toUtf8() },
        { "X-Venkal-Recording-ID", recording.toByteArray(QUuid::WithoutBraces) } };
    const BackendHttpResponse admitted
        = send(QStringLiteral("id-token-a"), QStringLiteral("expression_polish_audio_v2"), permitHeaders);
    EXPECT_EQ(admitted.statusCode, 200) << admitted.body.constData();
    EXPECT_EQ(lastCall().capability, QStringLiteral("runtime_admission_v1"));
    EXPECT_TRUE(backend.permits().at(prepared->permit.token).consumed);
    EXPECT_FALSE(lastCall().request.header("X-Venkal-Execution-ID")) << "pass-through writes no header";

    // Used once: the same permit again is the backend's replay refusal, returned as its answer.
    EXPECT_EQ(send(QStringLiteral("id-token-a"), QStringLiteral("expression_polish_audio_v2"), permitHeaders).statusCode,
        409);
    expectNoClientFaults();
}

INSTANTIATE_TEST_SUITE_P(BothAdmissionFunctions, AdmittedAgainstFakeBackend, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Test" : "Production"; });

} // namespace
} // namespace venkal
