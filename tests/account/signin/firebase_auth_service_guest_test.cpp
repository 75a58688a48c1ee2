// Guest sign-in: the shared flight, callers that leave it, flights that are abandoned while
// the identity client is still working, and failures that every waiter must see.

#include "tests/account/firebase_auth_service_fixture.h"

#include <deque>

namespace venkal {
namespace {

using testing::AuthServiceFixture;
using testing::FakeIdentityServer;
using testing::resultOf;
using Kind = FirebaseAuthServiceError::Kind;
using UserResult = FirebaseAuthService::UserResult;
using Published = std::vector<std::optional<FirebaseAuthenticatedUser>>;

const QString signUp = QString::fromLatin1(FakeIdentityServer::signUpPath);

FirebaseAuthenticatedUser guest(const QString& uid)
{
    return { uid, std::nullopt, std::nullopt, true };
}

QCoro::Task<UserResult> answerOf(std::shared_ptr<SuspendedCaller<UserResult>> answer)
{
    co_return co_await answer->wait();
}

// An identity client whose guest creation the test answers by hand, whose current user the
// test sets and whose listener the test calls.
struct HeldClient : testing::ObservedIdentityClient {
    std::deque<std::shared_ptr<SuspendedCaller<UserResult>>> creations;

    FirebaseIdentityBoundary boundary(const FirebaseConfigurationLookup& lookup)
    {
        FirebaseIdentityBoundary b = observedBoundary(lookup);
        b.createAnonymous = [this] {
            creations.push_back(SuspendedCaller<UserResult>::make());
            return answerOf(creations.back());
        };
        return b;
    }

    // The client signs a guest in and tells its listener, as it does before its call returns.
    void signsIn(const QString& uid)
    {
        user = guest(uid);
        listener(user);
    }
};

std::vector<QCoro::Task<UserResult>> callers(FirebaseAuthService& service, const std::vector<CancellationToken>& tokens)
{
    std::vector<QCoro::Task<UserResult>> tasks;
    for (const auto& token : tokens)
        tasks.push_back(service.signInAnonymouslyIfNeeded(token));
    return tasks;
}

TEST(FirebaseAuthServiceGuest, ConcurrentCallersShareOneFlightAndOneSignUp)
{
    AuthServiceFixture f;
    f.start();
    f.server.enqueue(signUp, FakeIdentityServer::Reply { .hang = true });

    std::vector<CancellationToken> tokens(3);
    auto tasks = callers(*f.service, tokens);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.requestCount(signUp) == 1; }));
    // Callers arriving while the sign-up is on the wire join it; none queues behind it.
    tasks.push_back(f.service->signInAnonymouslyIfNeeded());
    tasks.push_back(f.service->signInAnonymouslyIfNeeded());
    EXPECT_TRUE(f.service->hasAnonymousFlight());
    EXPECT_EQ(f.service->unresolvedAnonymousRequestCount(), 1);

    f.uptime += 2.5;
    f.server.releaseHeldRequests();
    std::vector<UserResult> results;
    for (auto& task : tasks)
        results.push_back(resultOf(task));

    ASSERT_TRUE(results.front().hasValue()) << qPrintable(results.front().error().localizedDescription());
    const auto account = results.front().value();
    EXPECT_TRUE(account.isAnonymous);
    for (const auto& result : results) {
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result.value(), account);
    }
    EXPECT_EQ(f.server.requestCount(signUp), 1);
    EXPECT_EQ(f.published, Published { account });
    EXPECT_FALSE(f.service->hasAnonymousFlight());
    EXPECT_EQ(f.service->unresolvedAnonymousRequestCount(), 0);
    EXPECT_EQ(f.service->tokenRequests().identity(), account.uid);
    const auto timing = f.service->anonymousPreparationTiming(account);
    ASSERT_TRUE(timing.has_value());
    EXPECT_DOUBLE_EQ(timing->durationSeconds, 2.5);
    EXPECT_EQ(timing->outcome, AnonymousSessionPreparationTiming::Outcome::available);
    EXPECT_EQ(f.service->anonymousPreparationTiming(guest(QStringLiteral("someone-else"))), std::nullopt);

    // With the account in place, a later call creates nothing.
    const auto again = resultOf(f.service->signInAnonymouslyIfNeeded());
    ASSERT_TRUE(again.hasValue());
    EXPECT_EQ(again.value(), account);
    EXPECT_EQ(f.server.requestCount(signUp), 1);
}

TEST(FirebaseAuthServiceGuest, CallersThatLeaveDoNotDisturbTheFlight)
{
    struct Case {
        const char* name;
        std::vector<bool> leaves;
    };
    const Case cases[] = {
        { "the first caller leaves", { true, false, false } },
        { "a joining caller leaves", { false, true, false } },
        { "every caller leaves", { true, true, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthServiceFixture f;
        f.start();
        f.server.enqueue(signUp, FakeIdentityServer::Reply { .hang = true });
        std::vector<CancellationToken> tokens(c.leaves.size());
        auto tasks = callers(*f.service, tokens);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.requestCount(signUp) == 1; }));

        // A leaving caller gets its answer at once, while the sign-up is still unanswered.
        for (size_t i = 0; i < tasks.size(); ++i) {
            if (!c.leaves[i])
                continue;
            tokens[i].cancel();
            const auto result = resultOf(tasks[i]);
            ASSERT_FALSE(result.hasValue());
            EXPECT_TRUE(result.error().isCancellation());
        }
        EXPECT_TRUE(f.service->hasAnonymousFlight());
        EXPECT_TRUE(f.published.empty());

        f.server.releaseHeldRequests();
        std::optional<FirebaseAuthenticatedUser> account;
        for (size_t i = 0; i < tasks.size(); ++i) {
            if (c.leaves[i])
                continue;
            const auto result = resultOf(tasks[i]);
            ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().localizedDescription());
            if (account) {
                EXPECT_EQ(result.value(), *account);
            }
            account = result.value();
        }
        // With nobody left waiting the flight still finishes: the account is stored and published.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.service->hasAnonymousFlight(); }));
        if (!account)
            account = f.service->currentUser();
        ASSERT_TRUE(account.has_value());
        EXPECT_EQ(f.service->currentUser(), account);
        EXPECT_EQ(f.published, Published { account });
        const auto stored = testing::resultOf(f.store->load());
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->uid, account->uid);
        EXPECT_EQ(f.server.requestCount(signUp), 1);
    }
}

TEST(FirebaseAuthServiceGuest, CallerCancelledBeforeItAsksStartsNothing)
{
    AuthServiceFixture f;
    f.start();
    CancellationToken token;
    token.cancel();
    const auto result = resultOf(f.service->signInAnonymouslyIfNeeded(token));
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().isCancellation());
    EXPECT_FALSE(f.service->hasAnonymousFlight());
    EXPECT_EQ(f.service->unresolvedAnonymousRequestCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.server.requestCount(signUp), 0);
}

TEST(FirebaseAuthServiceGuest, AbandonedFlightBlocksNewFlightsUntilItsClientCallReturns)
{
    AuthServiceFixture f;
    HeldClient client;
    f.start(client.boundary(f.lookup()));
    f.published.clear();

    std::vector<CancellationToken> tokens(2);
    auto tasks = callers(*f.service, tokens);
    ASSERT_EQ(client.creations.size(), 1u);

    // Signing out abandons the flight: every waiter is answered with cancellation at once.
    ASSERT_TRUE(f.service->signOut().hasValue());
    const int signOutsBefore = client.signOuts;
    for (auto& task : tasks) {
        const auto result = resultOf(task);
        ASSERT_FALSE(result.hasValue());
        EXPECT_TRUE(result.error().isCancellation());
    }
    EXPECT_FALSE(f.service->hasAnonymousFlight());
    EXPECT_EQ(f.service->unresolvedAnonymousRequestCount(), 1);

    // The client's call is still out and may yet sign a guest in: nobody may start another.
    const auto blocked = resultOf(f.service->signInAnonymouslyIfNeeded());
    ASSERT_FALSE(blocked.hasValue());
    EXPECT_TRUE(blocked.error().isCancellation());
    EXPECT_EQ(client.creations.size(), 1u);

    // The late guest shows up first as a provisional account, never as the session.
    client.signsIn(QStringLiteral("late"));
    EXPECT_EQ(f.service->provisionalAnonymousUID(), QStringLiteral("late"));
    client.creations.front()->resume(guest(QStringLiteral("late")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.service->unresolvedAnonymousRequestCount() == 0; }));
    EXPECT_TRUE(f.service->retiredIdentities().contains(QStringLiteral("late")));
    EXPECT_EQ(client.signOuts, signOutsBefore + 1);
    EXPECT_EQ(client.user, std::nullopt);
    EXPECT_EQ(f.service->provisionalAnonymousUID(), std::nullopt);
    EXPECT_EQ(f.service->currentUser(), std::nullopt);
    for (const auto& published : f.published)
        EXPECT_NE(published, guest(QStringLiteral("late")));

    // Back to idle: the next call starts a new flight and gets its own account.
    auto next = f.service->signInAnonymouslyIfNeeded();
    ASSERT_EQ(client.creations.size(), 2u);
    client.signsIn(QStringLiteral("next"));
    client.creations.back()->resume(guest(QStringLiteral("next")));
    const auto result = resultOf(next);
    ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().localizedDescription());
    EXPECT_EQ(result.value(), guest(QStringLiteral("next")));
    EXPECT_EQ(f.published.back(), guest(QStringLiteral("next")));
    EXPECT_FALSE(f.service->retiredIdentities().contains(QStringLiteral("next")));
    EXPECT_EQ(client.signOuts, signOutsBefore + 1);
}

TEST(FirebaseAuthServiceGuest, ProvisionalGuestIsKeptOnlyWhenItsFlightSucceedsWithIt)
{
    enum class Ending { succeedsWithIt, failsOnClientStill, failsAfterClientMovedOn, fallsBackToREST };
    struct Case {
        const char* name;
        Ending ending;
    };
    const Case cases[] = {
        { "the flight returns the provisional guest", Ending::succeedsWithIt },
        { "the flight fails while the client still holds it", Ending::failsOnClientStill },
        { "the flight fails after the client dropped it", Ending::failsAfterClientMovedOn },
        { "the client cannot store it and the REST sign-up runs", Ending::fallsBackToREST },
    };
    const QString provisional = QStringLiteral("provisional");
    const auto networkError = IdentityOperationError::identityClient(
        FirebaseIdentityBoundary::identityClientErrorDomain(), 17020, QStringLiteral("network error"));
    const auto keychainError
        = IdentityOperationError::identityClient(FirebaseIdentityBoundary::identityClientErrorDomain(),
            FirebaseIdentityBoundary::keychainErrorCode, QStringLiteral("keychain error"));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthServiceFixture f;
        HeldClient client;
        f.start(client.boundary(f.lookup()));
        f.published.clear();
        std::vector<CancellationToken> tokens(2);
        auto tasks = callers(*f.service, tokens);
        ASSERT_EQ(client.creations.size(), 1u);

        client.signsIn(provisional);
        EXPECT_EQ(f.service->provisionalAnonymousUID(), provisional);
        EXPECT_TRUE(f.published.empty()); // the flight publishes its own result

        switch (c.ending) {
        case Ending::succeedsWithIt:
            client.creations.front()->resume(guest(provisional));
            break;
        case Ending::failsOnClientStill:
            client.creations.front()->resume(Unexpected { networkError });
            break;
        case Ending::failsAfterClientMovedOn:
            client.user.reset();
            client.creations.front()->resume(Unexpected { networkError });
            break;
        case Ending::fallsBackToREST:
            client.creations.front()->resume(Unexpected { keychainError });
            break;
        }
        std::vector<UserResult> results;
        for (auto& task : tasks)
            results.push_back(resultOf(task));
        for (const auto& result : results) {
            ASSERT_EQ(result.hasValue(), results.front().hasValue());
            if (result.hasValue()) {
                EXPECT_EQ(result.value(), results.front().value());
            } else {
                EXPECT_EQ(result.error().serviceError(), results.front().error().serviceError());
            }
        }
        EXPECT_EQ(f.service->provisionalAnonymousUID(), std::nullopt);
        EXPECT_EQ(f.service->unresolvedAnonymousRequestCount(), 0);

        if (c.ending == Ending::succeedsWithIt) {
            ASSERT_TRUE(results.front().hasValue());
            EXPECT_EQ(results.front().value(), guest(provisional));
            EXPECT_FALSE(f.service->retiredIdentities().contains(provisional));
            EXPECT_EQ(client.signOuts, 0);
            EXPECT_EQ(f.published, Published { guest(provisional) });
            continue;
        }
        // Any other ending retires the provisional guest and signs it out when the client still holds it.
        EXPECT_TRUE(f.service->retiredIdentities().contains(provisional));
        EXPECT_EQ(client.signOuts, c.ending == Ending::failsAfterClientMovedOn ? 0 : 1);
        EXPECT_EQ(client.user, std::nullopt);
        if (c.ending == Ending::fallsBackToREST) {
            ASSERT_TRUE(results.front().hasValue()) << qPrintable(results.front().error().localizedDescription());
            const auto account = results.front().value();
            EXPECT_NE(account.uid, provisional);
            EXPECT_TRUE(account.isAnonymous);
            EXPECT_EQ(f.server.requestCount(signUp), 1);
            EXPECT_EQ(f.service->fallbackSession(), account);
            EXPECT_EQ(f.published, Published { account });
        } else {
            ASSERT_FALSE(results.front().hasValue());
            ASSERT_TRUE(results.front().error().isServiceError(Kind::anonymousSignInFailed));
            EXPECT_EQ(results.front().error().serviceError()->detail(),
                FirebaseAuthServiceError::sanitizedDiagnostic(FirebaseAuthService::diagnosticString(networkError)));
            EXPECT_EQ(f.server.requestCount(signUp), 0);
            EXPECT_TRUE(f.published.empty());
        }
    }
}

TEST(FirebaseAuthServiceGuest, FailedSignUpReachesEveryWaiterAndALaterCallStartsAfresh)
{
    struct Case {
        const char* name;
        FakeIdentityServer::Reply reply;
        std::optional<QString> detail; // anonymousSignInFailed with this detail, else a decoding error
    };
    const Case cases[] = {
        { "refused with a text body",
            { .status = 403, .body = QByteArray("quota exceeded"), .contentType = "text/plain" },
            QStringLiteral("Firebase anonymous sign-in failed (HTTP 403). quota exceeded") },
        { "refused with the service's JSON error",
            { .status = 400, .body = QByteArray(R"({"error":{"message":"OPERATION_NOT_ALLOWED"}})") },
            QStringLiteral(
                R"(Firebase anonymous sign-in failed (HTTP 400). {"error":{"message":"OPERATION_NOT_ALLOWED"}})") },
        { "refused with a body that is not UTF-8", { .status = 401, .body = QByteArray("\xff\xfe\xfd") },
            QStringLiteral("Firebase anonymous sign-in failed (HTTP 401). ") },
        { "accepted with a body that is not JSON", { .status = 200, .body = QByteArray("<html>ok</html>") },
            std::nullopt },
        { "accepted without the account's uid",
            { .status = 200, .body = QByteArray(R"({"idToken":"i","refreshToken":"r","expiresIn":"3600"})") },
            std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthServiceFixture f;
        f.start();
        f.server.enqueue(signUp, c.reply);
        std::vector<CancellationToken> tokens(3);
        auto tasks = callers(*f.service, tokens);
        std::vector<UserResult> results;
        for (auto& task : tasks)
            results.push_back(resultOf(task));

        const auto& first = results.front();
        ASSERT_FALSE(first.hasValue());
        if (c.detail) {
            ASSERT_TRUE(first.error().isServiceError(Kind::anonymousSignInFailed));
            EXPECT_EQ(first.error().serviceError()->detail(), *c.detail);
        } else {
            EXPECT_EQ(first.error().kind(), IdentityOperationError::Kind::decoding);
        }
        for (const auto& result : results) {
            ASSERT_FALSE(result.hasValue());
            EXPECT_EQ(result.error().kind(), first.error().kind());
            EXPECT_EQ(result.error().serviceError(), first.error().serviceError());
        }
        EXPECT_EQ(f.server.requestCount(signUp), 1); // no retry
        EXPECT_EQ(f.service->currentUser(), std::nullopt);
        EXPECT_EQ(f.service->fallbackSession(), std::nullopt);
        EXPECT_EQ(testing::resultOf(f.store->load()), std::nullopt);
        EXPECT_TRUE(f.published.empty());
        EXPECT_FALSE(f.service->hasAnonymousFlight());
        EXPECT_EQ(f.service->unresolvedAnonymousRequestCount(), 0);

        const auto later = resultOf(f.service->signInAnonymouslyIfNeeded());
        ASSERT_TRUE(later.hasValue()) << qPrintable(later.error().localizedDescription());
        EXPECT_EQ(f.server.requestCount(signUp), 2);
        EXPECT_EQ(f.published, Published { later.value() });
    }
}

} // namespace
} // namespace venkal
