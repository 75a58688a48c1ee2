#include "account/admission/broker/live_agent_runtime_admission.h"

#include "platform/system/process/info_dictionary.h"
#include "tests/account/admission/manual_admission_clock.h"
#include "tests/support/services/loopback_http_server.h"
#include "tests/support/runner/test_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <deque>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;
using Context = AgentRuntimeAdmission::Context;
using Reconciliation = AgentRuntimeAdmission::SessionReconciliation;
using AuthorityAnswer = Result<TaskAuthorityAvailability, RuntimeAdmissionServiceError>;

// The authority requests a broker made, each answered when the test says so.
struct BrokerAuthorityScript {
    struct Call {
        RuntimeAdmissionSessionBinding binding;
        std::optional<TaskAuthorityCredential> previous;
        QString idToken;
        std::shared_ptr<SuspendedCaller<AuthorityAnswer>> answer;
    };
    std::vector<Call> calls;
};

QCoro::Task<AuthorityAnswer> brokerScriptedAuthority(BrokerAuthorityScript* script,
    RuntimeAdmissionSessionBinding binding, std::optional<TaskAuthorityCredential> previous, QString idToken)
{
    auto answer = SuspendedCaller<AuthorityAnswer>::make();
    script->calls.push_back({ binding, previous, idToken, answer });
    co_return co_await answer->wait();
}

class BrokerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        loopback_backends::setLoopbackBackendsAllowedForTesting(true);
        const QString origin = server.url(QStringLiteral("/")).toString().chopped(1);
        broker = std::make_unique<LiveAgentRuntimeAdmission>(
            clock, &network, 15, AdmissionBackendHosts::fromOrigins(origin, QString()));
        broker->updateIdentity(QStringLiteral("ns"), QStringLiteral("install-1"));
        broker->registerIDToken(QStringLiteral("token-1"));
    }

    QUrl function(const char* name = "smart_reply") const { return server.url(QStringLiteral("/") + QLatin1String(name)); }
    QUrl foreignFunction() const { return QUrl(QStringLiteral("https://elsewhere.example/smart_reply")); }

    Context captured(const QUrl& endpoint, const QString& token = QStringLiteral("token-1"))
    {
        const auto context = broker->capture(endpoint, token, {});
        EXPECT_TRUE(context);
        return context.value();
    }

    RuntimeAdmissionSessionCredential session(const Context& context, const char* token, qint64 version,
        double expiresIn = 600, double freshFor = 300, bool batch = false) const
    {
        return { QString::fromLatin1(token), clock->now().addMSecs(qint64(expiresIn * 1000)),
            clock->now().addMSecs(qint64(freshFor * 1000)), version, context.binding, batch };
    }

    TaskAuthorityCredential authority(const Context& context, const QString& token, const QString& idToken,
        double lifetime = 600) const
    {
        return { token, clock->now(), clock->now().addMSecs(qint64(lifetime * 1000)), 300, context.binding,
            taskAuthorityBearerHash(idToken) };
    }

    AgentRuntimeAdmission::AuthorityBootstrap scripted()
    {
        return [script = &script](RuntimeAdmissionSessionBinding binding, std::optional<TaskAuthorityCredential> previous,
                   QString idToken) { return brokerScriptedAuthority(script, binding, previous, idToken); };
    }

    QCoro::Task<AgentRuntimeAdmission::AuthorityResult> authorize(const Context& context,
        const QString& token = QStringLiteral("token-1"), bool force = false, std::optional<double> deadline = std::nullopt,
        bool joinOnly = false, std::shared_ptr<AgentRuntimeOperationCancellation> cancellation = nullptr)
    {
        return broker->prepareAuthority(context, token, &network, cancellation, force, scripted(), deadline, joinOnly);
    }

    std::shared_ptr<testing::ManualAdmissionClock> clock = std::make_shared<testing::ManualAdmissionClock>();
    testing::LoopbackHttpServer server;
    QNetworkAccessManager network;
    std::unique_ptr<LiveAgentRuntimeAdmission> broker;
    BrokerAuthorityScript script;
};

TEST_F(BrokerFixture, IdentityChangesForgetTokensAndSameIdentityKeepsThem)
{
    const Context before = captured(function());
    broker->updateIdentity(QStringLiteral("ns"), QStringLiteral("install-1"));
    EXPECT_TRUE(broker->isIdentityCurrent(before));
    EXPECT_TRUE(broker->capture(function(), QStringLiteral("token-1"), {}));

    broker->updateIdentity(QStringLiteral("ns"), QStringLiteral("install-2"));
    EXPECT_FALSE(broker->isIdentityCurrent(before));
    const auto forgotten = broker->capture(function(), QStringLiteral("token-1"), {});
    ASSERT_FALSE(forgotten);
    EXPECT_TRUE(forgotten.error().isCancellation());

    broker->registerIDToken(QStringLiteral("token-2"));
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(broker->capture(function(), QStringLiteral("token-2"), cancelled).error().isCancellation());
    const auto plain = broker->capture(QUrl("http://api.example/smart_reply"), QStringLiteral("token-2"), {});
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), AdmissionError::invalidEndpoint());
    EXPECT_FALSE(broker->binding());
}

TEST_F(BrokerFixture, ABindingSwitchDropsSessionsButKeepsTheCurrentBearer)
{
    const Context first = captured(function());
    EXPECT_EQ(broker->reconcile(session(first, "s1", 1), first, std::nullopt), Reconciliation::accepted);
    const Context again = captured(function());
    EXPECT_EQ(again.generation, first.generation);
    EXPECT_NE(again.executionID, first.executionID);
    ASSERT_TRUE(broker->cachedSession(again, std::nullopt, false));

    const Context switched = captured(foreignFunction());
    EXPECT_NE(switched.identityGeneration, first.identityGeneration);
    EXPECT_NE(switched.generation, first.generation);
    EXPECT_FALSE(broker->cachedSession(switched, std::nullopt, true));
    EXPECT_EQ(broker->currentBearerHash(), taskAuthorityBearerHash(QStringLiteral("token-1")));
    EXPECT_EQ(broker->currentIDToken(), QStringLiteral("token-1"));
}

TEST_F(BrokerFixture, ReconcileKeepsTheNewestAccessVersionAndRefusesWhatDoesNotFit)
{
    const Context context = captured(function());
    EXPECT_EQ(broker->reconcile(session(context, "batch-1", 1, 600, 300, true), context, std::nullopt),
        Reconciliation::accepted);
    EXPECT_EQ(broker->reconcile(session(context, "general-2", 2), context, std::nullopt), Reconciliation::accepted);
    // The lower version in the other slot went with the higher acceptance.
    EXPECT_EQ(broker->cachedSession(context, std::nullopt, true)->token, "general-2");
    EXPECT_EQ(broker->reconcile(session(context, "old", 1), context, std::nullopt), Reconciliation::rejected);
    EXPECT_EQ(broker->reconcile(session(context, "now", 2, 0), context, std::nullopt), Reconciliation::rejected);

    // The cached token again, with an earlier freshness: unchanged while still ahead.
    EXPECT_EQ(broker->reconcile(session(context, "general-2", 2, 600, 100), context, std::nullopt),
        Reconciliation::unchanged);
    EXPECT_EQ(broker->reconcile(session(context, "general-2", 2, 600, 100), context, clock->now().addSecs(200)),
        Reconciliation::rejected);
    // The cached token with another expiry is not the same session.
    EXPECT_EQ(broker->reconcile(session(context, "general-2", 2, 700, 400), context, std::nullopt),
        Reconciliation::rejected);
    EXPECT_EQ(broker->cachedSession(context, std::nullopt, false)->expiresAt, clock->now().addSecs(600));

    broker->retire(session(context, "general-2", 2), context, RuntimeAdmissionSessionRejection::revoked);
    EXPECT_EQ(broker->reconcile(session(context, "general-2", 2), context, std::nullopt), Reconciliation::rejected);
    EXPECT_EQ(broker->checkRetired(session(context, "general-2", 2)), AdmissionError::server(401, "runtime_session_revoked"));
    broker->invalidate();
    EXPECT_FALSE(broker->checkRetired(session(context, "general-2", 2)));
}

TEST_F(BrokerFixture, AccessStaleRetirementEndsTheDomainOnlyWithoutANewerSession)
{
    const Context context = captured(function());
    ASSERT_EQ(broker->reconcile(session(context, "general", 3), context, std::nullopt), Reconciliation::accepted);
    ASSERT_EQ(broker->reconcile(session(context, "batch", 3, 600, 300, true), context, std::nullopt),
        Reconciliation::accepted);
    broker->retire(session(context, "batch", 3, 600, 300, true), context, RuntimeAdmissionSessionRejection::accessStale);
    EXPECT_EQ(broker->sessionGeneration(), context.generation);
    EXPECT_EQ(broker->cachedSession(context, std::nullopt, true)->token, "general");

    broker->retire(session(context, "general", 3), context, RuntimeAdmissionSessionRejection::accessStale);
    EXPECT_NE(broker->sessionGeneration(), context.generation);
    EXPECT_FALSE(broker->cachedSession(context, std::nullopt, true));
    // A stale context changes nothing any more.
    const Context fresh = captured(function());
    ASSERT_EQ(broker->reconcile(session(fresh, "next", 4), fresh, std::nullopt), Reconciliation::accepted);
    broker->retire(session(fresh, "next", 4), context, RuntimeAdmissionSessionRejection::invalid);
    EXPECT_TRUE(broker->cachedSession(fresh, std::nullopt, false));
}

TEST_F(BrokerFixture, OneFlightServesEveryWaiterAndStoresItsAuthority)
{
    const Context context = captured(function());
    auto first = authorize(context);
    auto second = authorize(context);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].idToken, "token-1");
    const TaskAuthorityCredential granted = authority(context, "auth-1", "token-1");
    script.calls[0].answer->resume(TaskAuthorityAvailability::available(granted));
    EXPECT_EQ(testing::resultOf(first).value(), granted);
    EXPECT_EQ(testing::resultOf(second).value(), granted);
    EXPECT_EQ(broker->taskAuthority(), granted);
    EXPECT_EQ(broker->latestAuthorityPreparation()->outcome, PreparationTiming::Outcome::available);
    // The stored authority serves the next call at once; force always waits for a flight.
    EXPECT_EQ(testing::resultOf(authorize(context)).value(), granted);
    EXPECT_EQ(script.calls.size(), 1u);
    auto forced = authorize(context, QStringLiteral("token-1"), true);
    ASSERT_EQ(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[1].previous, granted);
    const TaskAuthorityCredential renewed = authority(context, "auth-2", "token-1");
    script.calls[1].answer->resume(TaskAuthorityAvailability::available(renewed));
    EXPECT_EQ(testing::resultOf(forced).value(), renewed);
    // A held authority hides the sessions of its binding.
    broker->reconcile(session(context, "s", 1), context, std::nullopt);
    EXPECT_FALSE(broker->cachedSession(context, std::nullopt, true));
}

TEST_F(BrokerFixture, AWaiterThatTimesOutLeavesTheFlightToTheOthers)
{
    const Context context = captured(function());
    auto hurried = authorize(context, QStringLiteral("token-1"), false, clock->continuousNow() + 1);
    auto patient = authorize(context);
    ASSERT_EQ(script.calls.size(), 1u);
    clock->advance(2);
    const auto timedOut = testing::resultOf(hurried);
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(timedOut.error().isTimedOut());
    EXPECT_EQ(broker->authorityWaiterCount(), 1);

    const TaskAuthorityCredential granted = authority(context, "auth-1", "token-1");
    script.calls[0].answer->resume(TaskAuthorityAvailability::available(granted));
    EXPECT_EQ(testing::resultOf(patient).value(), granted);

    // A deadline already past fails even with a valid authority held.
    const auto late = testing::resultOf(authorize(context, QStringLiteral("token-1"), false, clock->continuousNow()));
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().isTimedOut());
}

TEST_F(BrokerFixture, ACancelledWaiterLeavesAloneAndTheFlightGoesOn)
{
    const Context context = captured(function());
    auto cancellation = std::make_shared<AgentRuntimeOperationCancellation>();
    auto leaving = authorize(context, QStringLiteral("token-1"), false, std::nullopt, false, cancellation);
    auto staying = authorize(context);
    cancellation->cancel();
    const auto left = testing::resultOf(leaving);
    ASSERT_FALSE(left);
    EXPECT_TRUE(left.error().isCancellation());
    EXPECT_TRUE(cancellation->observers.isEmpty());
    EXPECT_TRUE(broker->hasAuthorityFlight());
    script.calls[0].answer->resume(TaskAuthorityAvailability::available(authority(context, "auth-1", "token-1")));
    EXPECT_TRUE(testing::resultOf(staying));
}

TEST_F(BrokerFixture, ANewBearerRestartsTheFlightAndItsWaitersGetTheNewCredential)
{
    const Context context = captured(function());
    auto waiting = authorize(context);
    ASSERT_EQ(script.calls.size(), 1u);
    broker->registerIDToken(QStringLiteral("token-2"));
    ASSERT_EQ(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[1].idToken, "token-2");
    // The superseded flight's late answer changes nothing.
    script.calls[0].answer->resume(TaskAuthorityAvailability::available(authority(context, "stale", "token-1")));
    const TaskAuthorityCredential renewed = authority(context, "auth-2", "token-2");
    script.calls[1].answer->resume(TaskAuthorityAvailability::available(renewed));
    const auto result = testing::resultOf(waiting);
    ASSERT_TRUE(result) << result.error().diagnosticDetail().toStdString();
    EXPECT_EQ(result.value(), renewed);
    EXPECT_EQ(broker->taskAuthority(), renewed);
    EXPECT_FALSE(broker->cachedAuthority(context, QStringLiteral("token-1")));
    EXPECT_EQ(broker->cachedAuthority(context, QStringLiteral("token-2")), renewed);

    // An old bearer is refused at entry.
    const auto old = testing::resultOf(authorize(context, QStringLiteral("token-1")));
    ASSERT_FALSE(old);
    EXPECT_TRUE(old.error().isCancellation());
}

TEST_F(BrokerFixture, FailedFlightsHandOutTheHeldAuthorityUnlessRejected)
{
    const Context context = captured(function());
    const TaskAuthorityCredential granted = authority(context, "auth-1", "token-1");
    auto first = authorize(context);
    script.calls[0].answer->resume(TaskAuthorityAvailability::available(granted));
    ASSERT_TRUE(testing::resultOf(first));

    struct Case {
        const char* name;
        AdmissionError failure;
        bool handsOutHeld;
    };
    const Case cases[] = {
        { "transient", AdmissionError::server(503, "runtime_admission_overloaded"), true },
        { "time-out", AdmissionError::timedOut(), true },
        { "binding mismatch with 401", AdmissionError::server(401, "runtime_credential_binding_mismatch"), true },
        { "unauthorized", AdmissionError::server(401, "unauthorized"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto forced = authorize(context, QStringLiteral("token-1"), true);
        script.calls.back().answer->resume(Unexpected { c.failure });
        const auto result = testing::resultOf(forced);
        if (c.handsOutHeld) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result.value(), granted);
            EXPECT_EQ(broker->latestAuthorityPreparation()->outcome, PreparationTiming::Outcome::failed);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.failure);
            EXPECT_FALSE(broker->taskAuthority());
        }
    }
    // joinPreparedAuthority with no flight reports the last failure of this bearer.
    const auto joined = testing::resultOf(broker->joinPreparedAuthority(function(), QStringLiteral("token-1"), nullptr, std::nullopt));
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error(), AdmissionError::server(401, "unauthorized"));
    broker->registerIDToken(QStringLiteral("token-2"));
    const auto superseded = testing::resultOf(broker->joinPreparedAuthority(function(), QStringLiteral("token-1"), nullptr, std::nullopt));
    ASSERT_FALSE(superseded);
    EXPECT_EQ(superseded.error().kind(), AdmissionError::Kind::superseded);
    const auto nothing = testing::resultOf(broker->joinPreparedAuthority(function(), QStringLiteral("token-2"), nullptr, std::nullopt));
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error(), AdmissionError::unavailable());
}

TEST_F(BrokerFixture, UnavailableAuthorityLatchesAndJoinOnlyNeverStartsAFlight)
{
    const Context context = captured(function());
    const auto joinOnly = testing::resultOf(authorize(context, QStringLiteral("token-1"), true, std::nullopt, true));
    ASSERT_FALSE(joinOnly);
    EXPECT_EQ(joinOnly.error(), AdmissionError::unavailable());
    EXPECT_TRUE(script.calls.empty());

    auto first = authorize(context);
    script.calls[0].answer->resume(TaskAuthorityAvailability::unavailable());
    const auto none = testing::resultOf(first);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none.value());
    EXPECT_TRUE(broker->isTaskAuthorityUnavailable());
    EXPECT_FALSE(testing::resultOf(authorize(context, QStringLiteral("token-1"), true)).value());
    EXPECT_EQ(script.calls.size(), 1u);
    EXPECT_TRUE(testing::resultOf(broker->joinPreparedAuthority(function(), QStringLiteral("token-1"), nullptr, std::nullopt)));
    // A refused credential is not stored.
    broker->setAuthorityLifecycleActive(false);
    broker->setAuthorityLifecycleActive(true);
    EXPECT_FALSE(broker->isTaskAuthorityUnavailable());
    auto refused = authorize(context);
    script.calls.back().answer->resume(TaskAuthorityAvailability::available(authority(context, "other", "token-9")));
    EXPECT_EQ(testing::resultOf(refused).error(), AdmissionError::invalidResponseBinding());
    EXPECT_FALSE(broker->taskAuthority());
}

QCoro::Task<AgentRuntimeAdmission::IDTokenResult> brokerProvidedToken(QString token)
{
    co_return token;
}

TEST_F(BrokerFixture, TheRenewalTimerAsksForANewAuthorityBeforeExpiry)
{
    broker->setAuthorityLifecycleEndpoint(function());
    broker->setAuthorityTokenProvider([] { return brokerProvidedToken(QStringLiteral("token-1")); });
    server.route("/runtime_admission", [this](const testing::LoopbackHttpRequest& request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QDateTime issued = clock->now();
        return testing::LoopbackHttpResponse::json(200,
            QJsonDocument(QJsonObject {
                              { "schema_version", "task-authority-v1" },
                              { "reusable_authority_available", true },
                              { "authority_token", body.contains("authority_token") ? "renewed" : "first" },
                              { "issued_at", issued.toString("yyyy-MM-ddTHH:mm:ssZ") },
                              { "security_expires_at", issued.addSecs(600).toString("yyyy-MM-ddTHH:mm:ssZ") },
                              { "refresh_after_seconds", 300 },
                              { "admission_mode", "full_revalidation" },
                          })
                .toJson());
    });
    // The authority request carries the application version.
    InfoDictionary::setMainForTesting(QVariantMap { { "CFBundleShortVersionString", "1.0" } });
    broker->setAuthorityLifecycleActive(true);
    ASSERT_TRUE(testing::waitUntil([&] { return broker->taskAuthority().has_value(); }));
    EXPECT_EQ(broker->taskAuthority()->token, "first");
    EXPECT_TRUE(broker->hasAuthorityTimer());
    clock->advance(301);
    ASSERT_TRUE(testing::waitUntil([&] { return broker->taskAuthority() && broker->taskAuthority()->token == "renewed"; }));

    broker->suspendAuthorityLifecycle();
    EXPECT_FALSE(broker->hasAuthorityTimer());
    EXPECT_FALSE(broker->hasBackgroundRefresh());
}


// The backend of the admitted requests: the admission function answers by its mode, the AI
// functions with a scripted answer.
class PerformFixture : public BrokerFixture {
protected:
    void SetUp() override
    {
        BrokerFixture::SetUp();
        InfoDictionary::setMainForTesting(QVariantMap { { "CFBundleShortVersionString", "1.0" } });
        server.route("/runtime_admission", [this](const testing::LoopbackHttpRequest& request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (body.value("mode").toString() == "task_authority_v1") {
                if (!authorityAvailable)
                    return testing::LoopbackHttpResponse::json(200,
                        R"({"schema_version":"task-authority-v1","reusable_authority_available":false,"reason":"disabled"})");
                const QDateTime issued = clock->now();
                return testing::LoopbackHttpResponse::json(200,
                    QJsonDocument(QJsonObject {
                                      { "schema_version", "task-authority-v1" },
                                      { "reusable_authority_available", true },
                                      { "authority_token", "authority-1" },
                                      { "issued_at", issued.toString("yyyy-MM-ddTHH:mm:ssZ") },
                                      { "security_expires_at", issued.addSecs(600).toString("yyyy-MM-ddTHH:mm:ssZ") },
                                      { "refresh_after_seconds", 300 },
                                      { "admission_mode", "full_revalidation" },
                                  })
                        .toJson());
            }
            return testing::LoopbackHttpResponse::json(200, performMetadata("A", 1));
        });
        for (const char* path : { "/smart_reply", "/cross_language_audio_v2" }) {
            server.route(path, [this](const testing::LoopbackHttpRequest&) { return functionAnswer; });
        }
    }

    // A broker whose hosts serve no task authority: every request goes in session mode.
    void sessionOnly()
    {
        broker = std::make_unique<LiveAgentRuntimeAdmission>(clock, &network, 15, AdmissionBackendHosts {});
        broker->updateIdentity(QStringLiteral("ns"), QStringLiteral("install-1"));
        broker->registerIDToken(QStringLiteral("token-1"));
    }

    QByteArray performMetadata(const char* fill, int version) const
    {
        return QJsonDocument(QJsonObject {
                                 { "schema_version", "agent-admission-v1" },
                                 { "reusable_session_available", true },
                                 { "session_token", QString(43, QLatin1Char(fill[0])) },
                                 { "session_expires_at", clock->now().addSecs(600).toString("yyyy-MM-ddTHH:mm:ssZ") },
                                 { "auth_fresh_until", clock->now().addSecs(300).toString("yyyy-MM-ddTHH:mm:ssZ") },
                                 { "access_version", version },
                                 { "admission_mode", "full_revalidation" },
                             })
            .toJson(QJsonDocument::Compact);
    }

    RuntimeAdmissionExchange request(const char* path, const QByteArray& authorization = "Bearer token-1") const
    {
        RuntimeAdmissionExchange exchange;
        exchange.request.setUrl(server.url(QString::fromLatin1(path)));
        exchange.request.setRawHeader("Authorization", authorization);
        exchange.body = "{}";
        return exchange;
    }

    AgentRuntimeAdmission::ResponseResult perform(RuntimeAdmissionExchange exchange, bool cachedOnly = false,
        std::optional<QUuid> expectedGeneration = std::nullopt)
    {
        return testing::resultOf(broker->perform(std::move(exchange), &network, expectedGeneration, nullptr, cachedOnly,
            std::nullopt, {}, nullptr));
    }

    std::optional<testing::LoopbackHttpRequest> lastTo(const QByteArray& path) const
    {
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it) {
            if (it->path == path)
                return *it;
        }
        return std::nullopt;
    }

    bool authorityAvailable = true;
    testing::LoopbackHttpResponse functionAnswer = testing::LoopbackHttpResponse::json(200, "{}");
};

bool isLowerUuid(const std::optional<QByteArray>& text)
{
    return text && !QUuid::fromString(QString::fromLatin1(*text)).isNull() && *text == text->toLower()
        && !text->startsWith('{');
}

TEST_F(PerformFixture, SessionModeCarriesTheSessionAndFoldsTheVerdictBack)
{
    sessionOnly();
    functionAnswer.headers.append(qMakePair(QByteArray("X-Venkal-Agent-Admission"), performMetadata("B", 2)));
    const auto answer = perform(request("/smart_reply"));
    ASSERT_TRUE(answer) << answer.error().diagnosticDetail().toStdString();
    EXPECT_EQ(answer->statusCode, 200);

    const testing::LoopbackHttpRequest sent = *lastTo("/smart_reply");
    EXPECT_EQ(sent.header("Authorization"), "Bearer token-1");
    EXPECT_EQ(sent.header("X-Venkal-Runtime-Capability"), "agent_admission_v1");
    EXPECT_EQ(sent.header("X-Venkal-Admission-Session"), QByteArray(43, 'A'));
    EXPECT_EQ(sent.header("X-Venkal-Installation-ID"), "install-1");
    EXPECT_EQ(sent.header("Cache-Control"), "no-store");
    EXPECT_TRUE(isLowerUuid(sent.header("X-Venkal-Execution-ID")));
    EXPECT_TRUE(isLowerUuid(sent.header("X-Venkal-Request-ID")));

    // The verdict's newer session replaced the prepared one.
    const Context context = captured(function());
    EXPECT_EQ(broker->cachedSession(context, std::nullopt, true)->token, QString(43, QLatin1Char('B')));

    // A rejection retires the session that was sent and still reaches the caller.
    functionAnswer = testing::LoopbackHttpResponse::json(401, R"({"error_code":"runtime_credential_invalid"})");
    functionAnswer.headers.append(qMakePair(QByteArray("X-Venkal-Agent-Admission"), QByteArray("not json")));
    const auto rejected = perform(request("/smart_reply"));
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->statusCode, 401);
    EXPECT_EQ(lastTo("/smart_reply")->header("X-Venkal-Admission-Session"), QByteArray(43, 'B'));
    RuntimeAdmissionSessionCredential sent43;
    sent43.token = QString(43, QLatin1Char('B'));
    EXPECT_EQ(broker->checkRetired(sent43), AdmissionError::server(401, "runtime_credential_invalid"));
}

TEST_F(PerformFixture, CachedOnlyRequestsUseOnlyWhatIsAtHand)
{
    sessionOnly();
    RuntimeAdmissionExchange cached = request("/smart_reply");
    cached.request.setRawHeader("X-Venkal-Request-ID", "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const auto answer = perform(cached, true);
    ASSERT_TRUE(answer) << answer.error().diagnosticDetail().toStdString();
    const testing::LoopbackHttpRequest sent = *lastTo("/smart_reply");
    EXPECT_FALSE(sent.header("X-Venkal-Admission-Session"));
    EXPECT_EQ(sent.header("X-Venkal-Execution-ID"), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(sent.header("X-Venkal-Request-ID"), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_FALSE(lastTo("/runtime_admission"));

    struct Case {
        const char* name;
        RuntimeAdmissionExchange exchange;
        bool cachedOnly;
        AdmissionError error;
    };
    RuntimeAdmissionExchange badID = request("/smart_reply");
    badID.request.setRawHeader("X-Venkal-Request-ID", "not-a-uuid");
    const Case cases[] = {
        { "lower-case bearer", request("/smart_reply", "bearer token-1"), false, AdmissionError::missingAuthentication() },
        { "no authorization", request("/smart_reply", QByteArray()), false, AdmissionError::missingAuthentication() },
        { "cached-only without a request id", request("/smart_reply"), true, AdmissionError::invalidResponse() },
        { "cached-only with a bad request id", badID, true, AdmissionError::invalidResponse() },
        { "unregistered token", request("/smart_reply", "Bearer other"), false, AdmissionError::cancelled() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = perform(c.exchange, c.cachedOnly);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
    const auto stale = perform(request("/smart_reply"), false, QUuid::createUuid());
    ASSERT_FALSE(stale);
    EXPECT_TRUE(stale.error().isCancellation());
}

TEST_F(PerformFixture, TaskAuthorityModeReplacesTheSessionHeaders)
{
    RuntimeAdmissionExchange exchange = request("/smart_reply");
    exchange.request.setRawHeader("X-Venkal-Execution-Permit", "permit");
    exchange.request.setRawHeader("X-Venkal-Recording-ID", "recording");
    exchange.request.setRawHeader("X-Venkal-Admission-Session", "session");
    exchange.request.setRawHeader("X-Venkal-Request-ID", "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const auto answer = perform(exchange);
    ASSERT_TRUE(answer) << answer.error().diagnosticDetail().toStdString();
    const testing::LoopbackHttpRequest sent = *lastTo("/smart_reply");
    EXPECT_EQ(sent.header("X-Venkal-Runtime-Capability"), "task_authority_v1");
    EXPECT_EQ(sent.header("X-Venkal-Task-Authority"), "authority-1");
    EXPECT_FALSE(sent.header("X-Venkal-Execution-Permit"));
    EXPECT_FALSE(sent.header("X-Venkal-Recording-ID"));
    EXPECT_FALSE(sent.header("X-Venkal-Admission-Session"));
    EXPECT_EQ(sent.header("X-Venkal-Request-ID"), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(sent.header("X-Venkal-Execution-ID"), "6f9619ff-8b86-d011-b42d-00c04fc964ff");

    // A rejection drops the authority that was sent.
    functionAnswer = testing::LoopbackHttpResponse::json(403, R"({"error_code":"runtime_credential_binding_mismatch"})");
    const auto rejected = perform(request("/smart_reply"));
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->statusCode, 403);
    EXPECT_FALSE(broker->taskAuthority());
}

TEST_F(PerformFixture, WithoutAnAuthorityAudioTranslationPassesThroughUnchanged)
{
    authorityAvailable = false;
    const auto answer = perform(request("/cross_language_audio_v2"));
    ASSERT_TRUE(answer) << answer.error().diagnosticDetail().toStdString();
    const testing::LoopbackHttpRequest sent = *lastTo("/cross_language_audio_v2");
    EXPECT_FALSE(sent.header("X-Venkal-Runtime-Capability"));
    EXPECT_FALSE(sent.header("Cache-Control"));
    EXPECT_TRUE(broker->isTaskAuthorityUnavailable());

    // Other functions fall back to a session.
    ASSERT_TRUE(perform(request("/smart_reply")));
    EXPECT_EQ(lastTo("/smart_reply")->header("X-Venkal-Runtime-Capability"), "agent_admission_v1");
}

TEST_F(PerformFixture, ACachedOnlyJoinThatAdoptsTheNewTokenSendsIt)
{
    const Context context = captured(function());
    broker->registerIDToken(QStringLiteral("token-2"));
    ASSERT_TRUE(testing::waitUntil([&] { return !broker->hasAuthorityFlight(); }));
    auto granting = authorize(context, QStringLiteral("token-2"));
    if (!script.calls.empty())
        script.calls.back().answer->resume(TaskAuthorityAvailability::available(authority(context, "authority-2", "token-2")));
    ASSERT_TRUE(testing::resultOf(granting));

    RuntimeAdmissionExchange exchange = request("/smart_reply", "Bearer token-1");
    exchange.request.setRawHeader("X-Venkal-Request-ID", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
    const auto answer = perform(exchange, true, broker->identityGeneration());
    ASSERT_TRUE(answer) << answer.error().diagnosticDetail().toStdString();
    const testing::LoopbackHttpRequest sent = *lastTo("/smart_reply");
    EXPECT_EQ(sent.header("Authorization"), "Bearer token-2");
    EXPECT_EQ(sent.header("X-Venkal-Task-Authority"), broker->taskAuthority()->token.toUtf8());

    // Without a cached authority a cached-only call does not wait for one.
    broker->registerIDToken(QStringLiteral("token-3"));
    RuntimeAdmissionExchange third = request("/smart_reply", "Bearer token-3");
    third.request.setRawHeader("X-Venkal-Request-ID", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
    const auto missing = perform(third, true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), AdmissionError::unavailable());
}

} // namespace
} // namespace venkal
