#include "app/account/hub_id_token_front.h"

#include "account/admission/broker/suspended_caller.h"
#include "app/account/hub_account_state.h"
#include "app/hub/hub_recording_state.h"
#include "audio/diagnostics/voice_preparation_diagnostics.h"
#include "tests/support/fakes/fake_runtime_admission.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace venkal {
namespace {

using TokenResult = HubIDTokenFront::TokenResult;
using UserResult = HubIDTokenFront::UserResult;

FirebaseAuthenticatedUser guest(const QString& uid)
{
    return FirebaseAuthenticatedUser { uid, std::nullopt, std::nullopt, true };
}

FirebaseAuthenticatedUser member(const QString& uid)
{
    return FirebaseAuthenticatedUser { uid, QStringLiteral("%1@example.org").arg(uid), std::nullopt, false };
}

// Runs the event loop until queued resumptions have been delivered.
void settle()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

// Starts a task and keeps its result once it ends.
template <class T> std::shared_ptr<std::optional<T>> launch(QCoro::Task<T> task)
{
    auto slot = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> running, std::shared_ptr<std::optional<T>> into) -> QCoro::Task<void> {
        into->emplace(co_await running);
    }(std::move(task), slot);
    return slot;
}

// Writes every identity and token it is told into the host's log.
using LoggingAdmission = testing::FakeRuntimeAdmission;

// The sign-in service and the hub, scripted: guest sign-ins and token fetches wait until the
// test answers them, and every call leaves a line in `log`. The account change adopts the
// account the way the hub does: a first guest keeps the account period, anything else renews it.
class ScriptedHost final : public HubIDTokenFront::Host {
public:
    explicit ScriptedHost(HubAccountState& account)
        : m_account(account), m_admission(std::make_unique<LoggingAdmission>(log))
    { }

    QStringList log;
    std::optional<FirebaseAuthenticatedUser> serviceUser;
    std::optional<QString> dataNamespace;
    bool internalTestMode = false;
    bool hasAdmission = true;

    struct TokenCall {
        bool forceRefresh;
        std::shared_ptr<SuspendedCaller<TokenResult>> answer;
    };
    std::vector<std::shared_ptr<SuspendedCaller<UserResult>>> guestCalls;
    std::vector<TokenCall> tokenCalls;

    void answerGuests(const UserResult& result)
    {
        for (const auto& call : std::exchange(guestCalls, {}))
            call->resume(result);
        settle();
    }
    void answerToken(std::size_t index, const TokenResult& result)
    {
        tokenCalls.at(index).answer->resume(result);
        settle();
    }
    // Lets every call still waiting end, so that no suspended task outlives the test.
    void endPendingCalls()
    {
        for (const auto& call : guestCalls)
            call->resume(Unexpected { IdentityOperationError::cancelled() });
        for (const auto& call : tokenCalls)
            call.answer->resume(Unexpected { IdentityOperationError::cancelled() });
        settle();
    }
    int count(const QString& prefix) const
    {
        return int(std::count_if(log.begin(), log.end(), [&](const QString& line) { return line.startsWith(prefix); }));
    }

    QCoro::Task<UserResult> signInAnonymouslyIfNeeded(CancellationToken) override
    {
        log << QStringLiteral("guest");
        if (serviceUser)
            co_return FirebaseAuthenticatedUser(*serviceUser);
        auto call = SuspendedCaller<UserResult>::make();
        guestCalls.push_back(call);
        co_return co_await call->wait();
    }
    QCoro::Task<TokenResult> currentIDToken(bool forceRefresh, CancellationToken) override
    {
        log << (forceRefresh ? QStringLiteral("token:forced") : QStringLiteral("token:ordinary"));
        auto call = SuspendedCaller<TokenResult>::make();
        tokenCalls.push_back({ forceRefresh, call });
        co_return co_await call->wait();
    }
    std::optional<FirebaseAuthenticatedUser> currentUser() const override { return serviceUser; }
    void rejectIDToken(const QString& token, const QString& identity) override
    {
        log << QStringLiteral("reject:%1:%2").arg(token, identity);
    }
    void handleFirebaseSessionChange(const std::optional<FirebaseAuthenticatedUser>& user) override
    {
        log << QStringLiteral("session:%1").arg(user ? user->uid : QStringLiteral("none"));
        const bool firstGuest = !dataNamespace && user && user->isAnonymous;
        if (!firstGuest)
            m_account.renewAgentAccountGeneration();
        m_account.setFirebaseAuthenticatedUser(user);
        dataNamespace = user ? std::optional(QStringLiteral("firebase.%1.live").arg(user->uid)) : std::nullopt;
        serviceUser = user;
    }
    std::optional<QString> firebaseDataNamespace() const override { return dataNamespace; }
    QString installationIdentifier() override { return QStringLiteral("install-1"); }
    AgentRuntimeAdmission* agentRuntimeAdmission() override { return hasAdmission ? m_admission.get() : nullptr; }
    bool isInternalTestMode() const override { return internalTestMode; }

private:
    HubAccountState& m_account;
    std::unique_ptr<LoggingAdmission> m_admission;
};

// One hub: its two sections, the scripted rest and the front over them.
struct Hub {
    ~Hub() { host.endPendingCalls(); }

    void signIn(const FirebaseAuthenticatedUser& user) { host.handleFirebaseSessionChange(user); }

    HubAccountState account;
    HubRecordingState recording;
    ScriptedHost host { account };
    std::unique_ptr<HubIDTokenFront> front = std::make_unique<HubIDTokenFront>(account, recording, host);
};

class HubIDTokenFrontTest : public ::testing::Test, protected Hub { };

// ---- The token front ------------------------------------------------------------------------

TEST_F(HubIDTokenFrontTest, AFirstRequestAdoptsAGuestKeepsThePeriodAndTellsTheBroker)
{
    const QUuid period = account.agentAccountGeneration();
    auto token = launch(front->currentFirebaseIDToken(false));
    host.answerGuests(guest(QStringLiteral("g1")));
    ASSERT_EQ(host.tokenCalls.size(), 1u);
    host.answerToken(0, QStringLiteral("tok-1"));

    ASSERT_TRUE(token->has_value());
    ASSERT_TRUE(token->value().hasValue());
    EXPECT_EQ(token->value().value(), QStringLiteral("tok-1"));
    EXPECT_TRUE(account.hasFirebaseSession());
    EXPECT_EQ(account.firebaseAuthenticatedUser(), guest(QStringLiteral("g1")));
    EXPECT_EQ(account.agentAccountGeneration(), period);
    EXPECT_EQ(host.log,
        QStringList(
            { "guest", "session:g1", "token:ordinary", "identity:firebase.g1.live:install-1", "register:tok-1" }));
}

TEST_F(HubIDTokenFrontTest, ConcurrentRequestsWithNobodySignedInShareOneGuest)
{
    auto first = launch(front->currentFirebaseIDToken(false));
    auto second = launch(front->currentFirebaseIDToken(false));
    EXPECT_EQ(host.guestCalls.size(), 2u);
    host.answerGuests(guest(QStringLiteral("g1")));
    ASSERT_EQ(host.tokenCalls.size(), 2u);
    host.answerToken(0, QStringLiteral("tok-a"));
    host.answerToken(1, QStringLiteral("tok-b"));

    ASSERT_TRUE(first->has_value() && first->value().hasValue());
    ASSERT_TRUE(second->has_value() && second->value().hasValue());
    EXPECT_EQ(host.count("session:"), 1);
    EXPECT_EQ(account.firebaseAuthenticatedUser(), guest(QStringLiteral("g1")));
}

TEST_F(HubIDTokenFrontTest, AHeldAccountGoesStraightToItsTokenAndForcingReachesTheService)
{
    signIn(member(QStringLiteral("m1")));
    host.log.clear();
    auto token = launch(front->currentFirebaseIDToken(true));
    host.answerToken(0, QStringLiteral("tok-1"));

    ASSERT_TRUE(token->has_value() && token->value().hasValue());
    EXPECT_EQ(host.log, QStringList({ "token:forced", "identity:firebase.m1.live:install-1", "register:tok-1" }));
}

TEST_F(HubIDTokenFrontTest, WithoutABrokerTheTokenIsStillReturned)
{
    host.hasAdmission = false;
    signIn(member(QStringLiteral("m1")));
    auto token = launch(front->currentFirebaseIDToken(false));
    host.answerToken(0, QStringLiteral("tok-1"));

    ASSERT_TRUE(token->has_value() && token->value().hasValue());
    EXPECT_EQ(token->value().value(), QStringLiteral("tok-1"));
    EXPECT_EQ(host.count("identity:") + host.count("register:"), 0);
}

// A request whose answer arrives too late, or fails, returns no token, adopts nothing it
// should not and leaves the broker alone.
TEST_F(HubIDTokenFrontTest, LateOrFailedAnswersReachNeitherCallerNorBroker)
{
    enum class Stage { guest, token };
    struct Case {
        const char* name;
        bool signedIn;
        Stage stage;
        // Runs while the call at `stage` is pending.
        std::function<void(Hub&, CancellationToken&)> meanwhile;
        // What that call then answers; none: a guest or a token.
        std::optional<IdentityOperationError> answer;
        std::function<bool(const IdentityOperationError&)> expected;
    };
    const auto isCancellation = [](const IdentityOperationError& e) { return e.isCancellation(); };
    const std::vector<Case> cases {
        { "a Google sign-in lands while the guest is created", false, Stage::guest,
            [](Hub& t, CancellationToken&) { t.signIn(member(QStringLiteral("m1"))); }, std::nullopt, isCancellation },
        { "another account is adopted within the same period", false, Stage::guest,
            [](Hub& t, CancellationToken&) { t.account.setFirebaseAuthenticatedUser(guest(QStringLiteral("other"))); },
            std::nullopt, isCancellation },
        { "the account period changes during the fetch", true, Stage::token,
            [](Hub& t, CancellationToken&) { t.account.renewAgentAccountGeneration(); }, std::nullopt, isCancellation },
        { "the caller is cancelled while the token arrives", true, Stage::token,
            [](Hub&, CancellationToken& c) { c.cancel(); }, std::nullopt, isCancellation },
        { "the guest sign-in fails", false, Stage::guest, {},
            IdentityOperationError::anonymousSignInFailed(QStringLiteral("offline")),
            [](const IdentityOperationError& e) {
                return e.isServiceError(FirebaseAuthServiceError::Kind::anonymousSignInFailed);
            } },
        { "the token fetch times out", true, Stage::token, {}, IdentityOperationError::timedOut(),
            [](const IdentityOperationError& e) { return e.isURLError(IdentityOperationError::urlTimedOut); } },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hub t;
        if (c.signedIn)
            t.signIn(member(QStringLiteral("m0")));
        t.host.log.clear();
        CancellationToken cancellation;
        auto token = launch(t.front->currentFirebaseIDToken(false, cancellation));

        if (c.meanwhile)
            c.meanwhile(t, cancellation);
        if (c.stage == Stage::guest) {
            ASSERT_EQ(t.host.guestCalls.size(), 1u);
            if (c.answer)
                t.host.answerGuests(Unexpected { *c.answer });
            else
                t.host.answerGuests(guest(QStringLiteral("g1")));
        } else {
            ASSERT_EQ(t.host.tokenCalls.size(), 1u);
            if (c.answer)
                t.host.answerToken(0, Unexpected { *c.answer });
            else
                t.host.answerToken(0, QStringLiteral("tok-late"));
        }

        ASSERT_TRUE(token->has_value());
        ASSERT_FALSE(token->value().hasValue());
        EXPECT_TRUE(c.expected(token->value().error())) << token->value().error().localizedDescription().toStdString();
        EXPECT_EQ(t.host.count("session:g1"), 0);
        EXPECT_EQ(t.host.count("identity:") + t.host.count("register:"), 0);
        if (c.stage == Stage::guest) {
            EXPECT_EQ(t.host.count("token:"), 0);
        }
    }
}

// ---- The refresh after a refusal --------------------------------------------------------------

TEST_F(HubIDTokenFrontTest, ARefusedTokenIsRejectedBeforeAForcedTokenIsAskedFor)
{
    signIn(member(QStringLiteral("m1")));
    host.log.clear();
    auto token = launch(front->rejectedIDTokenRefresher()(QStringLiteral("tok-old")));
    ASSERT_EQ(host.tokenCalls.size(), 1u);
    EXPECT_TRUE(host.tokenCalls[0].forceRefresh);
    host.answerToken(0, QStringLiteral("tok-new"));

    ASSERT_TRUE(token->has_value() && token->value().hasValue());
    EXPECT_EQ(token->value().value(), QStringLiteral("tok-new"));
    EXPECT_EQ(host.log,
        QStringList(
            { "reject:tok-old:m1", "token:forced", "identity:firebase.m1.live:install-1", "register:tok-new" }));
}

TEST_F(HubIDTokenFrontTest, TheRefreshFailsSignedOutOrWhenTheAccountChangesMeanwhile)
{
    // Signed out: nobody is told of the refusal and nothing is fetched.
    {
        auto token = launch(front->refreshRejectedFirebaseIDToken(QStringLiteral("tok-old")));
        settle();
        ASSERT_TRUE(token->has_value());
        ASSERT_FALSE(token->value().hasValue());
        EXPECT_TRUE(token->value().error().isURLError(IdentityOperationError::urlUserAuthenticationRequired));
        EXPECT_TRUE(token->value().error().userInfo().isEmpty());
        EXPECT_TRUE(host.log.isEmpty());
    }
    // The service's account changes (same period in the hub) while the forced token is fetched.
    {
        signIn(member(QStringLiteral("m1")));
        auto token = launch(front->refreshRejectedFirebaseIDToken(QStringLiteral("tok-old")));
        host.serviceUser = member(QStringLiteral("m2"));
        host.answerToken(0, QStringLiteral("tok-new"));
        ASSERT_TRUE(token->has_value());
        ASSERT_FALSE(token->value().hasValue());
        EXPECT_TRUE(token->value().error().isCancellation());
    }
}

// ---- Recording tokens --------------------------------------------------------------------------

// A signed-in hub whose uptime clock answers the queued readings (100 once they run out).
struct RecordingHub : Hub {
    RecordingHub()
    {
        signIn(member(QStringLiteral("m1")));
        host.log.clear();
        session.id = QUuid::createUuid();
        front->setUptime([this] {
            const double value = clock.empty() ? 100.0 : clock.front();
            if (!clock.empty())
                clock.pop_front();
            return value;
        });
    }

    RecordingSession session;
    std::deque<double> clock;
};

class RecordingTokenTest : public ::testing::Test, protected RecordingHub { };

TEST_F(RecordingTokenTest, TheResultWaitsForThePreparationThenAsksWithoutForcing)
{
    front->startRecordingIDTokenPreparation(session.id);
    ASSERT_EQ(host.tokenCalls.size(), 1u);
    auto result = launch(front->recordingFirebaseIDTokenResult(session));
    settle();
    EXPECT_EQ(host.tokenCalls.size(), 1u) << "asked again before the preparation ended";
    EXPECT_FALSE(result->has_value());

    host.answerToken(0, QStringLiteral("tok-prep"));
    ASSERT_EQ(host.tokenCalls.size(), 2u);
    EXPECT_FALSE(host.tokenCalls[1].forceRefresh);
    clock = { 42.5 };
    host.answerToken(1, QStringLiteral("tok-cached"));

    ASSERT_TRUE(result->has_value() && result->value().hasValue());
    EXPECT_EQ(result->value()->token, QStringLiteral("tok-cached"));
    EXPECT_EQ(result->value()->uptime, 42.5);
    EXPECT_TRUE(recording.recordingIDTokenTasks().contains(session.id)) << "the result never removes the entry";
}

TEST_F(RecordingTokenTest, WithoutAnEntryTheTokenIsFetchedDirectly)
{
    auto result = launch(front->recordingFirebaseIDTokenResult(session));
    ASSERT_EQ(host.tokenCalls.size(), 1u);
    host.answerToken(0, QStringLiteral("tok-direct"));

    ASSERT_TRUE(result->has_value() && result->value().hasValue());
    EXPECT_EQ(result->value()->token, QStringLiteral("tok-direct"));
}

// The preparation's own failure is the result's, with no second attempt.
TEST_F(RecordingTokenTest, APreparationThatFailsOrIsCancelledFailsTheResult)
{
    struct Case {
        const char* name;
        std::function<void(RecordingHub&, const RecordingIDTokenPreparation&)> end;
        std::function<bool(const IdentityOperationError&)> expected;
    };
    const std::vector<Case> cases {
        { "failed",
            [](RecordingHub& t, const RecordingIDTokenPreparation&) {
                t.host.answerToken(0, Unexpected { IdentityOperationError::timedOut() });
            },
            [](const IdentityOperationError& e) { return e.isURLError(IdentityOperationError::urlTimedOut); } },
        { "empty token", [](RecordingHub& t, const RecordingIDTokenPreparation&) { t.host.answerToken(0, QString()); },
            [](const IdentityOperationError& e) {
                return e.isURLError(IdentityOperationError::urlUserAuthenticationRequired);
            } },
        // The fetch itself never answers: cancelling alone must end the wait.
        { "cancelled with the recording",
            [](RecordingHub&, const RecordingIDTokenPreparation& p) {
                p.task.cancel();
                settle();
            },
            [](const IdentityOperationError& e) { return e.isCancellation(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHub t;
        const RecordingIDTokenPreparation preparation = t.front->startRecordingIDTokenPreparation(t.session.id);
        auto result = launch(t.front->recordingFirebaseIDTokenResult(t.session));
        settle();
        c.end(t, preparation);

        ASSERT_TRUE(result->has_value());
        ASSERT_FALSE(result->value().hasValue());
        EXPECT_TRUE(c.expected(result->value().error()));
        EXPECT_EQ(t.host.tokenCalls.size(), 1u);
    }
}

TEST_F(RecordingTokenTest, InInternalTestModeBothFetchesAreTimedAndABadIntervalOnlyMarksTheTiming)
{
    host.internalTestMode = true;
    // Preparation fetch 10 → 12, result fetch 20 → 23, then the result's own uptime.
    clock = { 10, 12, 20, 23, 24 };
    const RecordingIDTokenPreparation preparation = front->startRecordingIDTokenPreparation(session.id);
    ASSERT_TRUE(preparation.diagnostics);
    host.answerToken(0, QStringLiteral("tok-prep"));
    auto result = launch(front->recordingFirebaseIDTokenResult(session));
    settle();
    host.answerToken(1, QStringLiteral("tok"));

    ASSERT_TRUE(result->has_value() && result->value().hasValue());
    EXPECT_EQ(result->value()->uptime, 24);
    EXPECT_EQ(preparation.diagnostics->snapshot().tokenWaitDurationSeconds, std::optional(5.0));

    // An end that cannot be read: the interval is refused, the token is still returned.
    clock = { 30, std::numeric_limits<double>::quiet_NaN(), 31 };
    auto second = launch(front->recordingFirebaseIDTokenResult(session));
    settle();
    host.answerToken(2, QStringLiteral("tok-2"));
    ASSERT_TRUE(second->has_value() && second->value().hasValue());
    EXPECT_EQ(second->value()->token, QStringLiteral("tok-2"));
    EXPECT_FALSE(preparation.diagnostics->snapshot().tokenWaitDurationSeconds);
}

TEST_F(RecordingTokenTest, ANewPreparationReplacesAndCancelsTheOneStoredUnderTheSameRecording)
{
    const RecordingIDTokenPreparation first = front->startRecordingIDTokenPreparation(session.id);
    EXPECT_FALSE(first.diagnostics) << "diagnostics only in internal test mode";
    const RecordingIDTokenPreparation second = front->startRecordingIDTokenPreparation(session.id);

    EXPECT_TRUE(first.task.isCancelled());
    EXPECT_FALSE(second.task.isCancelled());
    ASSERT_EQ(recording.recordingIDTokenTasks().size(), 1);
    EXPECT_EQ(recording.recordingIDTokenTasks().value(session.id, first), second);
    settle();
    EXPECT_TRUE(first.outcome->isResolved());
    EXPECT_FALSE(second.outcome->isResolved());
}

// ---- Closures that outlive the front --------------------------------------------------------

TEST_F(HubIDTokenFrontTest, WorkThatOutlivesTheFrontEndsWithCancellation)
{
    signIn(member(QStringLiteral("m1")));
    const auto preparation = front->startRecordingIDTokenPreparation(QUuid::createUuid());
    auto provider = front->authorityTokenProvider();
    auto refresher = front->rejectedIDTokenRefresher();
    auto prepared = launch(preparation.outcome->result());
    front.reset();
    host.log.clear();
    host.answerToken(0, QStringLiteral("tok-late"));

    auto provided = launch(provider());
    auto refreshed = launch(refresher(QStringLiteral("tok-old")));
    settle();
    for (const auto* result : { prepared.get(), provided.get(), refreshed.get() }) {
        ASSERT_TRUE(result->has_value());
        ASSERT_FALSE(result->value().hasValue());
        EXPECT_TRUE(result->value().error().isCancellation());
    }
    EXPECT_TRUE(host.log.isEmpty()) << host.log.join(',').toStdString();
}

} // namespace
} // namespace venkal
