// The test backend's own logic: how it checks what a client sends, what it issues and
// remembers, and how scripted answers replace its own. The admission client's tests run
// against it, so a fault here would hide faults there.
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using testing::LoopbackHttpResponse;
using testing::VenkalFakeBackend;
using Mode = VenkalFakeBackend::AdmissionMode;
using Scripted = VenkalFakeBackend::ScriptedReply;

struct FakeBackendAnswer {
    int status = 0;
    QByteArray body;
    QJsonObject json;
    QList<QNetworkReply::RawHeaderPair> headers;

    std::optional<QByteArray> header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }
    QString code() const { return json.value(QStringLiteral("error_code")).toString(); }
    QString text(const char* key) const { return json.value(QLatin1String(key)).toString(); }
};

using FakeBackendHeaders = QList<QPair<QByteArray, QByteArray>>;

QCoro::Task<FakeBackendAnswer> fakeBackendExchange(
    QNetworkAccessManager& network, QNetworkRequest request, QByteArray method, QByteArray body)
{
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    auto finished = qCoro(reply).waitForFinished();
    co_await finished;
    FakeBackendAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.json = QJsonDocument::fromJson(answer.body).object();
    answer.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    co_return answer;
}

// A well-formed client, one request at a time; each test changes what it needs.
class VenkalFakeBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.isListening());
        backend.acceptIDToken(QStringLiteral("id-token-a"), QStringLiteral("account-a"));
        backend.acceptIDToken(QStringLiteral("id-token-a2"), QStringLiteral("account-a"));
        backend.acceptIDToken(QStringLiteral("id-token-b"), QStringLiteral("account-b"));
        backend.clock = [this] { return now; };
    }

    // The frame every admission request shares, for account A on installation "install-1".
    static FakeBackendHeaders admissionHeaders(const QByteArray& idToken = "id-token-a")
    {
        return { { "Authorization", "Bearer " + idToken }, { "Content-Type", "application/json" },
            { "Cache-Control", "no-store" }, { "X-Venkal-Installation-ID", "install-1" },
            { "X-Venkal-Local-Date", "2026-12-17" }, { "X-Venkal-Time-Zone", "UTC" },
            { "X-Venkal-Device-Name", "desk" }, { "X-Venkal-Platform", "macos" } };
    }

    FakeBackendAnswer send(const QString& path, const FakeBackendHeaders& headers, const QByteArray& body,
        const QByteArray& method = "POST")
    {
        QNetworkRequest request(backend.functionURL(path));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        return testing::resultOf(fakeBackendExchange(network, request, method, body));
    }

    FakeBackendAnswer admission(const QJsonObject& body, const QString& endpoint = QStringLiteral("runtime_admission"),
        const FakeBackendHeaders& headers = admissionHeaders())
    {
        return send(endpoint, headers, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    FakeBackendAnswer agentSession(std::optional<QString> offered = std::nullopt,
        const QString& endpoint = QStringLiteral("runtime_admission"), const FakeBackendHeaders& headers = admissionHeaders())
    {
        QJsonObject body { { QStringLiteral("version"), QStringLiteral("1.0.0") },
            { QStringLiteral("mode"), QStringLiteral("agent_session_v1") } };
        if (offered)
            body.insert(QStringLiteral("session_token"), *offered);
        return admission(body, endpoint, headers);
    }

    FakeBackendAnswer authority(const QByteArray& idToken = "id-token-a", std::optional<QString> previous = std::nullopt)
    {
        QJsonObject body { { QStringLiteral("version"), QStringLiteral("1.0.0") },
            { QStringLiteral("mode"), QStringLiteral("task_authority_v1") } };
        if (previous)
            body.insert(QStringLiteral("authority_token"), *previous);
        return admission(body, QStringLiteral("runtime_admission"), admissionHeaders(idToken));
    }

    FakeBackendAnswer permit(const QString& recording, const QString& scope = QStringLiteral("expression_polish_audio_v2"))
    {
        FakeBackendHeaders headers = admissionHeaders();
        headers.removeIf([](const auto& header) { return header.first == "Cache-Control"; });
        return admission({ { QStringLiteral("version"), QStringLiteral("1.0.0") },
                             { QStringLiteral("endpoint_scope"), scope }, { QStringLiteral("recording_id"), recording } },
            QStringLiteral("runtime_admission"), headers);
    }

    // An admitted AI request in session mode (no session: the verdict brings one).
    static FakeBackendHeaders sessionModeHeaders(std::optional<QByteArray> session, const QByteArray& idToken = "id-token-a")
    {
        FakeBackendHeaders headers { { "Authorization", "Bearer " + idToken }, { "Content-Type", "application/json" },
            { "Cache-Control", "no-store" }, { "X-Venkal-Installation-ID", "install-1" },
            { "X-Venkal-Runtime-Capability", "agent_admission_v1" },
            { "X-Venkal-Execution-ID", QUuid::createUuid().toByteArray(QUuid::WithoutBraces) },
            { "X-Venkal-Request-ID", QUuid::createUuid().toByteArray(QUuid::WithoutBraces) } };
        if (session)
            headers.emplaceBack("X-Venkal-Admission-Session", *session);
        return headers;
    }

    static FakeBackendHeaders authorityModeHeaders(const QByteArray& authority, const QByteArray& idToken = "id-token-a")
    {
        return { { "Authorization", "Bearer " + idToken }, { "Content-Type", "application/json" },
            { "Cache-Control", "no-store" }, { "X-Venkal-Installation-ID", "install-1" },
            { "X-Venkal-Runtime-Capability", "task_authority_v1" }, { "X-Venkal-Task-Authority", authority },
            { "X-Venkal-Execution-ID", QUuid::createUuid().toByteArray(QUuid::WithoutBraces) },
            { "X-Venkal-Request-ID", QUuid::createUuid().toByteArray(QUuid::WithoutBraces) } };
    }

    static FakeBackendHeaders permitHeaders(const QByteArray& permitToken, const QByteArray& recording)
    {
        return { { "Authorization", "Bearer id-token-a" }, { "Content-Type", "application/json" },
            { "X-Venkal-Installation-ID", "install-1" }, { "X-Venkal-Runtime-Capability", "runtime_admission_v1" },
            { "X-Venkal-Execution-Permit", permitToken }, { "X-Venkal-Recording-ID", recording } };
    }

    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(9, 30, 15, 700), Qt::UTC);
    VenkalFakeBackend backend;
    QNetworkAccessManager network;
};

TEST_F(VenkalFakeBackendTest, RefusesAMalformedAdmissionFrameAsTheBackendDoes)
{
    using Edit = std::function<void(FakeBackendHeaders&, QByteArray& body, QByteArray& method)>;
    const auto setHeader = [](const QByteArray& name, std::optional<QByteArray> value) {
        return Edit([name, value](FakeBackendHeaders& headers, QByteArray&, QByteArray&) {
            headers.removeIf([&](const auto& header) { return header.first == name; });
            if (value)
                headers.emplaceBack(name, *value);
        });
    };
    const auto setBody = [](const QByteArray& body) {
        return Edit([body](FakeBackendHeaders&, QByteArray& sent, QByteArray&) { sent = body; });
    };
    struct Case {
        const char* name;
        Edit edit;
        int status;
        const char* code;
    };
    const Case cases[] = {
        { "GET", [](FakeBackendHeaders&, QByteArray&, QByteArray& method) { method = "GET"; }, 405,
            "method_not_allowed" },
        { "no Authorization", setHeader("Authorization", std::nullopt), 401, "unauthorized" },
        { "lower-case scheme", setHeader("Authorization", "bearer id-token-a"), 401, "unauthorized" },
        { "unknown ID token", setHeader("Authorization", "Bearer id-token-z"), 401, "unauthorized" },
        { "token after two blanks", setHeader("Authorization", "Bearer  id-token-a"), 401, "unauthorized" },
        { "no installation", setHeader("X-Venkal-Installation-ID", std::nullopt), 400, "installation_id_required" },
        { "form body", setHeader("Content-Type", "application/x-www-form-urlencoded"), 400,
            "invalid_runtime_admission_request" },
        { "not JSON", setBody("version=1"), 400, "invalid_runtime_admission_request" },
        { "JSON array", setBody(R"(["agent_session_v1"])"), 400, "invalid_runtime_admission_request" },
        { "unknown key", setBody(R"({"version":"1.0.0","mode":"agent_session_v1","debug":"1"})"), 400,
            "invalid_runtime_admission_request" },
        { "number value", setBody(R"({"version":1,"mode":"agent_session_v1"})"), 400,
            "invalid_runtime_admission_request" },
        { "untrimmed version", setBody(R"({"version":" 1.0.0","mode":"agent_session_v1"})"), 400,
            "invalid_runtime_admission_request" },
        { "unknown mode", setBody(R"({"version":"1.0.0","mode":"agent_session_v2"})"), 400,
            "unsupported_runtime_admission_mode" },
        { "permit body with a mode key's typo", setBody(R"({"version":"1.0.0","Mode":"agent_session_v1"})"), 400,
            "invalid_runtime_admission_request" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackendHeaders headers = admissionHeaders();
        QByteArray body = R"({"version":"1.0.0","mode":"agent_session_v1"})";
        QByteArray method = "POST";
        c.edit(headers, body, method);
        const FakeBackendAnswer answer = send(QStringLiteral("runtime_admission"), headers, body, method);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.code(), QLatin1String(c.code));
        ASSERT_FALSE(backend.admissionCalls().isEmpty());
        EXPECT_EQ(backend.admissionCalls().last().errorCode, QLatin1String(c.code));
    }
    EXPECT_TRUE(backend.sessions().empty()) << "a refused request issues nothing";
}

TEST_F(VenkalFakeBackendTest, IssuesSessionsInTheWireFormatAndRecognisesThemAgain)
{
    const FakeBackendAnswer first = agentSession();
    ASSERT_EQ(first.status, 200) << first.body.constData();
    EXPECT_EQ(first.text("schema_version"), QLatin1String("agent-admission-v1"));
    EXPECT_EQ(first.text("admission_mode"), QLatin1String("full_revalidation"));
    EXPECT_TRUE(first.json.value(QStringLiteral("reusable_session_available")).toBool());
    EXPECT_EQ(first.json.value(QStringLiteral("access_version")).toInteger(), 1);
    const QString token = first.text("session_token");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(token).hasMatch()) << token.toStdString();
    // Whole seconds in UTC, cut toward the past, so a client's "not in the future" checks hold.
    EXPECT_EQ(first.text("session_expires_at"), QLatin1String("2026-12-17T10:30:15Z"));
    EXPECT_EQ(first.text("auth_fresh_until"), QLatin1String("2026-12-17T09:40:15Z"));
    EXPECT_LE(first.body.size(), 1024) << "the metadata must fit the verdict header's bound";

    const FakeBackendAnswer hit = agentSession(token);
    EXPECT_EQ(hit.status, 200);
    EXPECT_EQ(hit.text("session_token"), token);
    EXPECT_EQ(hit.text("admission_mode"), QLatin1String("session_hit"));

    // Once the sign-in behind it is no longer fresh, reuse refreshes it.
    now = now.addSecs(601);
    const FakeBackendAnswer refreshed = agentSession(token);
    EXPECT_EQ(refreshed.text("admission_mode"), QLatin1String("auth_refreshed"));
    EXPECT_EQ(refreshed.text("auth_fresh_until"), QLatin1String("2026-12-17T09:50:16Z"));
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join(u'\n').toStdString();
}

TEST_F(VenkalFakeBackendTest, RefusesAnOfferedSessionForEachWayItCanBeWrong)
{
    // Each case changes the world after a session was issued at 09:00 and gives the token to offer.
    using Change = std::function<QString(VenkalFakeBackend&, const QString& token, QDateTime& now)>;
    struct Case {
        const char* name;
        Change change;
        QString endpoint;
        QByteArray idToken;
        QByteArray installation;
        int status;
        const char* code; // empty for a success
    };
    const QString production = QStringLiteral("runtime_admission");
    const Change same = [](VenkalFakeBackend&, const QString& token, QDateTime&) { return token; };
    const Case cases[] = {
        { "never issued", [](VenkalFakeBackend&, const QString&, QDateTime&) { return QStringLiteral("A").repeated(43); },
            production, "id-token-a", "install-1", 401, "runtime_credential_invalid" },
        { "revoked",
            [](VenkalFakeBackend& b, const QString& t, QDateTime&) {
                b.revokeSession(t);
                return t;
            },
            production, "id-token-a", "install-1", 401, "runtime_session_revoked" },
        { "expired",
            [](VenkalFakeBackend&, const QString& t, QDateTime& n) {
                n = n.addSecs(3600);
                return t;
            },
            production, "id-token-a", "install-1", 401, "runtime_credential_expired" },
        { "one second before expiry",
            [](VenkalFakeBackend&, const QString& t, QDateTime& n) {
                n = n.addSecs(3599);
                return t;
            },
            production, "id-token-a", "install-1", 200, "" },
        { "stale access",
            [](VenkalFakeBackend& b, const QString& t, QDateTime&) {
                b.bumpAccessVersion(QStringLiteral("account-a"));
                return t;
            },
            production, "id-token-a", "install-1", 409, "runtime_access_stale" },
        { "other account", same, production, "id-token-b", "install-1", 403, "runtime_credential_binding_mismatch" },
        { "other installation", same, production, "id-token-a", "install-2", 403,
            "runtime_credential_binding_mismatch" },
        { "same account, next ID token", same, production, "id-token-a2", "install-1", 200, "" },
        { "test endpoint", same, QStringLiteral("runtime_admission_test"), "id-token-a", "install-1", 403,
            "runtime_credential_binding_mismatch" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);
        const QString offered = c.change(backend, agentSession().text("session_token"), now);
        FakeBackendHeaders headers = admissionHeaders(c.idToken);
        headers.removeIf([](const auto& header) { return header.first == "X-Venkal-Installation-ID"; });
        headers.emplaceBack("X-Venkal-Installation-ID", c.installation);
        const FakeBackendAnswer answer = agentSession(offered, c.endpoint, headers);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.code(), QLatin1String(c.code));
        if (c.status == 200) {
            EXPECT_EQ(answer.text("session_token"), offered);
        }
    }
}

TEST_F(VenkalFakeBackendTest, TaskAuthoritiesAreBoundToTheBearerTheyWereIssuedFor)
{
    const FakeBackendAnswer granted = authority();
    ASSERT_EQ(granted.status, 200) << granted.body.constData();
    EXPECT_EQ(granted.text("schema_version"), QLatin1String("task-authority-v1"));
    EXPECT_EQ(granted.text("admission_mode"), QLatin1String("full_revalidation"));
    EXPECT_EQ(granted.text("issued_at"), QLatin1String("2026-12-17T09:30:15Z"));
    EXPECT_EQ(granted.text("security_expires_at"), QLatin1String("2026-12-17T09:40:15Z"));
    EXPECT_EQ(granted.json.value(QStringLiteral("refresh_after_seconds")).toDouble(), 300);
    EXPECT_FALSE(granted.json.contains(QStringLiteral("reason")));
    const QString token = granted.text("authority_token");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9._-]{1,8192}$")).match(token).hasMatch());
    EXPECT_EQ(backend.authorities().at(token).bearerHash,
        QString::fromLatin1(QCryptographicHash::hash("Bearer id-token-a", QCryptographicHash::Sha256).toHex()));

    EXPECT_EQ(send(QStringLiteral("smart_reply"), authorityModeHeaders(token.toUtf8()), "{}").status, 200);
    // The same account with its next ID token: the authority belongs to the old bearer.
    const FakeBackendAnswer otherBearer
        = send(QStringLiteral("smart_reply"), authorityModeHeaders(token.toUtf8(), "id-token-a2"), "{}");
    EXPECT_EQ(otherBearer.status, 403);
    EXPECT_EQ(otherBearer.code(), QLatin1String("runtime_credential_binding_mismatch"));
    // Production authorities do not admit test functions.
    EXPECT_EQ(send(QStringLiteral("smart_reply_test"), authorityModeHeaders(token.toUtf8()), "{}").status, 403);

    // Renewal by the new bearer gives a new token bound to it.
    const FakeBackendAnswer renewed = authority("id-token-a2", token);
    EXPECT_EQ(renewed.text("admission_mode"), QLatin1String("authority_renewed"));
    EXPECT_EQ(send(QStringLiteral("smart_reply"),
                  authorityModeHeaders(renewed.text("authority_token").toUtf8(), "id-token-a2"), "{}")
                  .status,
        200);
    EXPECT_EQ(authority("id-token-b", token).code(), QLatin1String("runtime_credential_binding_mismatch"));
    EXPECT_EQ(authority("id-token-a", QStringLiteral("ta1.unknown")).code(), QLatin1String("runtime_credential_invalid"));

    now = now.addSecs(600);
    const FakeBackendAnswer expired = send(QStringLiteral("smart_reply"), authorityModeHeaders(token.toUtf8()), "{}");
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.code(), QLatin1String("runtime_credential_expired"));
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join(u'\n').toStdString();
}

TEST_F(VenkalFakeBackendTest, TaskAuthorityUnavailabilityTakesItsTwoForms)
{
    backend.taskAuthorityAvailable = false;
    const FakeBackendAnswer disabled = authority();
    EXPECT_EQ(disabled.status, 200);
    EXPECT_EQ(disabled.json,
        QJsonObject({ { "schema_version", "task-authority-v1" }, { "reusable_authority_available", false },
            { "reason", "disabled" } }));

    backend.taskAuthorityModeSupported = false;
    const FakeBackendAnswer unsupported = authority();
    EXPECT_EQ(unsupported.status, 400);
    EXPECT_EQ(unsupported.code(), QLatin1String("unsupported_runtime_admission_mode"));
    EXPECT_TRUE(backend.authorities().empty());
}

TEST_F(VenkalFakeBackendTest, APermitAdmitsItsRecordingOnceAtItsOwnFunction)
{
    const QString recording = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const FakeBackendAnswer issued = permit(recording);
    ASSERT_EQ(issued.status, 200) << issued.body.constData();
    EXPECT_EQ(issued.text("schema_version"), QLatin1String("runtime-admission-v1"));
    EXPECT_EQ(issued.text("recording_id"), recording);
    EXPECT_EQ(issued.text("endpoint_scope"), QLatin1String("expression_polish_audio_v2"));
    EXPECT_EQ(issued.json.value(QStringLiteral("timings")).toObject().value(QStringLiteral("total_ms")).toInteger(), 42);
    // The permit never outlives the session or the sign-in's freshness.
    EXPECT_EQ(issued.text("permit_expires_at"), QLatin1String("2026-12-17T09:32:15Z"));
    EXPECT_LE(issued.text("permit_expires_at"), issued.text("auth_fresh_until"));
    const QByteArray token = issued.text("execution_permit").toUtf8();

    // Wrong recording, wrong function: refused and not used up.
    EXPECT_EQ(send(QStringLiteral("expression_polish_audio_v2"),
                  permitHeaders(token, QUuid::createUuid().toByteArray(QUuid::WithoutBraces)), "{}")
                  .code(),
        QLatin1String("runtime_credential_binding_mismatch"));
    EXPECT_EQ(send(QStringLiteral("cross_language_audio_v2"), permitHeaders(token, recording.toUtf8()), "{}").code(),
        QLatin1String("runtime_credential_binding_mismatch"));

    const FakeBackendAnswer admitted
        = send(QStringLiteral("expression_polish_audio_v2"), permitHeaders(token, recording.toUtf8()), "{}");
    EXPECT_EQ(admitted.status, 200);
    EXPECT_EQ(admitted.json.value(QStringLiteral("runtime_admission")).toObject().value(QStringLiteral("mode")),
        QStringLiteral("execution_permit"));
    const FakeBackendAnswer replay
        = send(QStringLiteral("expression_polish_audio_v2"), permitHeaders(token, recording.toUtf8()), "{}");
    EXPECT_EQ(replay.status, 409);
    EXPECT_EQ(replay.code(), QLatin1String("runtime_permit_replay"));
    EXPECT_EQ(permit(recording).code(), QLatin1String("runtime_recording_already_consumed"));

    // A second permit for a recording supersedes the first.
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray older = permit(other).text("execution_permit").toUtf8();
    const QByteArray newer = permit(other).text("execution_permit").toUtf8();
    EXPECT_EQ(send(QStringLiteral("expression_polish_audio_v2"), permitHeaders(older, other.toUtf8()), "{}").code(),
        QLatin1String("runtime_permit_superseded"));
    EXPECT_EQ(send(QStringLiteral("expression_polish_audio_v2"), permitHeaders(newer, other.toUtf8()), "{}").status, 200);

    EXPECT_EQ(permit(recording.toUpper()).code(), QLatin1String("invalid_runtime_admission_request"));
    EXPECT_EQ(permit(other, QStringLiteral("smart_reply")).code(), QLatin1String("invalid_runtime_admission_request"));
}

TEST_F(VenkalFakeBackendTest, SessionModeAnswersCarryTheVerdictAndRefusalsCarryTheReason)
{
    const FakeBackendAnswer first = send(QStringLiteral("smart_translate"), sessionModeHeaders(std::nullopt), "{}");
    ASSERT_EQ(first.status, 200);
    const QJsonObject verdict = QJsonDocument::fromJson(first.header("X-Venkal-Agent-Admission").value_or("")).object();
    EXPECT_EQ(verdict.value(QStringLiteral("schema_version")), QStringLiteral("agent-admission-v1"));
    EXPECT_EQ(verdict.value(QStringLiteral("admission_mode")), QStringLiteral("full_revalidation"));
    const QByteArray token = verdict.value(QStringLiteral("session_token")).toString().toUtf8();
    ASSERT_EQ(token.size(), 43);
    EXPECT_TRUE(backend.sessions().at(QString::fromUtf8(token)).batchOnly);

    const FakeBackendAnswer hit = send(QStringLiteral("smart_translate"), sessionModeHeaders(token), "{}");
    EXPECT_EQ(QJsonDocument::fromJson(hit.header("X-Venkal-Agent-Admission").value_or("")).object().value(
                  QStringLiteral("admission_mode")),
        QStringLiteral("session_hit"));
    ASSERT_EQ(backend.functionCalls().size(), 2);
    EXPECT_EQ(backend.functionCalls().last().request.header("X-Venkal-Admission-Session"), token);

    backend.revokeSession(QString::fromUtf8(token));
    const FakeBackendAnswer revoked = send(QStringLiteral("smart_translate"), sessionModeHeaders(token), "{}");
    EXPECT_EQ(revoked.status, 401);
    EXPECT_EQ(revoked.code(), QLatin1String("runtime_session_revoked"));
    EXPECT_FALSE(revoked.header("X-Venkal-Agent-Admission"));
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join(u'\n').toStdString();
}

TEST_F(VenkalFakeBackendTest, NotesClientFaultsTheBackendLetsPass)
{
    FakeBackendHeaders sloppy = sessionModeHeaders(std::nullopt);
    sloppy.removeIf([](const auto& header) { return header.first == "Cache-Control" || header.first == "X-Venkal-Execution-ID"; });
    sloppy.emplaceBack("X-Venkal-Execution-ID", QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(send(QStringLiteral("smart_reply"), sloppy, "{}").status, 200);

    const QByteArray authorityToken = authority().text("authority_token").toUtf8();
    FakeBackendHeaders mixed = authorityModeHeaders(authorityToken);
    mixed.emplaceBack("X-Venkal-Admission-Session", "leftover");
    EXPECT_EQ(send(QStringLiteral("smart_reply"), mixed, "{}").status, 200);

    FakeBackendHeaders noDeviceHeaders = admissionHeaders();
    noDeviceHeaders.removeIf([](const auto& header) { return header.first == "X-Venkal-Platform"; });
    EXPECT_EQ(agentSession(std::nullopt, QStringLiteral("runtime_admission"), noDeviceHeaders).status, 200);

    const QStringList expected { QStringLiteral("/smart_reply: X-Venkal-Execution-ID not in lower case"),
        QStringLiteral("/smart_reply: Cache-Control is not no-store"),
        QStringLiteral("/smart_reply: X-Venkal-Admission-Session sent with a task authority"),
        QStringLiteral("/runtime_admission: X-Venkal-Platform missing") };
    EXPECT_EQ(backend.violations(), expected);

    // A request ID that is not a UUID is refused outright.
    FakeBackendHeaders badRequestID = sessionModeHeaders(std::nullopt);
    badRequestID.removeIf([](const auto& header) { return header.first == "X-Venkal-Request-ID"; });
    badRequestID.emplaceBack("X-Venkal-Request-ID", "request-1");
    EXPECT_EQ(send(QStringLiteral("smart_reply"), badRequestID, "{}").code(),
        QLatin1String("invalid_runtime_admission_request"));
}

TEST_F(VenkalFakeBackendTest, ScriptedAnswersComeInOrderModeBeforeAny)
{
    backend.enqueueAdmission(Mode::any, Scripted::error(503, QStringLiteral("runtime_admission_overloaded")));
    backend.enqueueAdmission(Mode::taskAuthority, Scripted::notJSON(502));
    backend.enqueueAdmission(Mode::taskAuthority, Scripted::redirect());

    const FakeBackendAnswer notJSON = authority();
    EXPECT_EQ(notJSON.status, 502);
    EXPECT_TRUE(notJSON.json.isEmpty());
    const FakeBackendAnswer redirect = authority();
    EXPECT_EQ(redirect.status, 307);
    EXPECT_EQ(redirect.header("Location"), QByteArray("/redirect-target"));
    EXPECT_EQ(backend.redirectTargetVisits(), 0);
    // The mode's own queue is empty now: the "any" queue answers, once.
    EXPECT_EQ(authority().code(), QLatin1String("runtime_admission_overloaded"));
    EXPECT_EQ(authority().status, 200);
    EXPECT_TRUE(backend.admissionCalls().at(0).scripted);
    EXPECT_FALSE(backend.admissionCalls().at(3).scripted);

    // A frame fault is refused before any script is used.
    backend.enqueueAdmission(Mode::any, Scripted::error(500, QStringLiteral("internal_error")));
    EXPECT_EQ(send(QStringLiteral("runtime_admission"), {}, "{}").code(), QLatin1String("unauthorized"));
    EXPECT_EQ(agentSession().code(), QLatin1String("internal_error"));
}

TEST_F(VenkalFakeBackendTest, EditedPaddedAndOversizeAnswers)
{
    backend.enqueueAdmission(Mode::agentSession,
        Scripted::edited([](QJsonObject& body) { body.insert(QStringLiteral("schema_version"), QStringLiteral("v0")); }));
    EXPECT_EQ(agentSession().text("schema_version"), QLatin1String("v0"));

    for (int size : { 16384, 16385 }) {
        backend.enqueueAdmission(Mode::taskAuthority, Scripted::padded(size));
        const FakeBackendAnswer padded = authority();
        EXPECT_EQ(padded.body.size(), size);
        EXPECT_FALSE(padded.text("authority_token").isEmpty()) << "the backend's own answer, padded";
    }
    backend.enqueueAdmission(Mode::any, Scripted::oversize(500, 20000));
    EXPECT_EQ(agentSession().body.size(), 20000);

    backend.enqueueFunction(QStringLiteral("smart_reply"), Scripted::verdict(QByteArray()));
    backend.enqueueFunction(QStringLiteral("smart_reply"), Scripted::verdict("{not json"));
    EXPECT_FALSE(send(QStringLiteral("smart_reply"), sessionModeHeaders(std::nullopt), "{}").header("X-Venkal-Agent-Admission"));
    EXPECT_EQ(send(QStringLiteral("smart_reply_test"), sessionModeHeaders(std::nullopt), "{}").header("X-Venkal-Agent-Admission"),
        QByteArray("{not json"));
}

TEST_F(VenkalFakeBackendTest, AHeldAnswerIsMadeWhenItIsReleased)
{
    backend.enqueueAdmission(Mode::agentSession, Scripted::held());
    QNetworkRequest request(backend.functionURL(QStringLiteral("runtime_admission")));
    for (const auto& [name, value] : admissionHeaders())
        request.setRawHeader(name, value);
    auto exchange = fakeBackendExchange(network, request, "POST", R"({"version":"1.0.0","mode":"agent_session_v1"})");
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }));
    EXPECT_TRUE(backend.admissionCalls().isEmpty()) << "recorded when answered";

    // What the backend knows at release time decides: the session is issued now.
    now = now.addSecs(100);
    backend.releaseHeld();
    const FakeBackendAnswer answer = testing::resultOf(exchange);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.text("session_expires_at"), QLatin1String("2026-12-17T10:31:55Z"));
    EXPECT_EQ(backend.heldCount(), 0);
    ASSERT_EQ(backend.admissionCalls().size(), 1);
    EXPECT_EQ(backend.admissionCalls().first().status, 200);
}

} // namespace
} // namespace venkal
