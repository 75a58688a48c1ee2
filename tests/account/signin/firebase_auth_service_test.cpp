#include "tests/account/account_log_capture.h"
#include "tests/account/firebase_auth_service_fixture.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace venkal {
namespace {

using testing::AuthServiceFixture;
using testing::FakeIdentityServer;
using testing::resultOf;
using Kind = FirebaseAuthServiceError::Kind;

QHash<QString, QString> formFieldsOf(const QByteArray& body)
{
    QHash<QString, QString> items;
    for (const auto& [name, value] : QUrlQuery(QString::fromUtf8(body)).queryItems(QUrl::FullyDecoded))
        items.insert(name, value);
    return items;
}

// A boundary whose client state the test sets and whose listener the test calls.
struct ScriptedClient : testing::ObservedIdentityClient {
    FirebaseIdentityBoundary boundary(const FirebaseConfigurationLookup& lookup) { return observedBoundary(lookup); }
    void report(std::optional<FirebaseAuthenticatedUser> reported) { listener(reported); }
};

FirebaseAuthenticatedUser person(const QString& uid, std::optional<QString> name = std::nullopt)
{
    return { uid, QStringLiteral("%1@example.test").arg(uid), name, false };
}

TEST(FirebaseAuthService, WithoutConfigurationNothingTouchesTheClient)
{
    AuthServiceFixture f;
    QTemporaryDir empty;
    FirebaseConfigurationLookup lookup;
    lookup.resourceDirectories = { empty.path() };
    auto& service = f.start(FirebaseIdentityBoundary::restOnly(lookup));
    EXPECT_EQ(service.availability(), FirebaseAuthAvailability::missingConfiguration());

    const auto token = f.token();
    ASSERT_FALSE(token.hasValue());
    EXPECT_TRUE(token.error().isServiceError(Kind::unavailable));
    const auto guest = resultOf(service.signInAnonymouslyIfNeeded());
    ASSERT_FALSE(guest.hasValue());
    // The message names the file and every place it was looked for, so the person knows where to put it.
    const QString expected = QStringLiteral("The Firebase sign-in configuration file is missing. Venkal looked for "
                                            "GoogleService-Info.plist at: ")
        + QDir(empty.path()).absoluteFilePath(QStringLiteral("GoogleService-Info.plist"));
    EXPECT_EQ(guest.error().serviceError()->message({}), expected);
    EXPECT_EQ(service.availability().reason, QDir(empty.path()).absoluteFilePath(QStringLiteral("GoogleService-Info.plist")));
    EXPECT_FALSE(service.signOut().hasValue());
    EXPECT_TRUE(f.server.requests().isEmpty());

    // A file that is not a property list is an invalid configuration.
    QFile bad(empty.path() + QStringLiteral("/GoogleService-Info.plist"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a property list");
    bad.close();
    auto& second = f.start(FirebaseIdentityBoundary::restOnly(lookup));
    EXPECT_EQ(second.availability(),
        FirebaseAuthAvailability::invalidConfiguration(QStringLiteral("GoogleService-Info.plist could not be parsed.")));
}

TEST(FirebaseConfigurationLookup, EnvironmentAndWorkingDirectoryOnlyInInternalTestMode)
{
    QTemporaryDir resources, elsewhere, cwd;
    testing::writeConfiguration(elsewhere.path(), QStringLiteral("k"));
    QDir(cwd.path()).mkpath(QStringLiteral("sub"));
    testing::writeConfiguration(cwd.path(), QStringLiteral("k"));
    QFile::rename(cwd.path() + QStringLiteral("/GoogleService-Info.plist"),
        cwd.path() + QStringLiteral("/config.GoogleService-Info.plist"));

    FirebaseConfigurationLookup lookup;
    lookup.resourceDirectories = { resources.path() };
    lookup.currentDirectory = cwd.path();
    const QString fromEnvironment = QStringLiteral("  ") + elsewhere.path() + QStringLiteral("/GoogleService-Info.plist \n");
    lookup.environment = [&](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("VENKAL_FIREBASE_CONFIG_PATH"))
            return fromEnvironment;
        return std::nullopt;
    };

    lookup.internalTestMode = false;
    EXPECT_EQ(lookup.configurationFilePath(), std::nullopt);

    lookup.internalTestMode = true;
    EXPECT_EQ(lookup.configurationFilePath(), elsewhere.path() + QStringLiteral("/GoogleService-Info.plist"));
    lookup.environment = [](const QString&) { return std::optional<QString>(QStringLiteral("/no/such/file")); };
    EXPECT_EQ(lookup.configurationFilePath(), cwd.path() + QStringLiteral("/config.GoogleService-Info.plist"));

    // The application's own resources win over both.
    testing::writeConfiguration(resources.path(), QStringLiteral("k"));
    EXPECT_EQ(lookup.configurationFilePath(), resources.path() + QStringLiteral("/GoogleService-Info.plist"));
    EXPECT_EQ(FirebaseConfigurationLookup::readOptions(*lookup.configurationFilePath())->googleClientID,
        QStringLiteral("client-id.apps.example"));
}

TEST(FirebaseAuthService, GuestSignUpSpeaksTheRESTInterfaceAndPersistsTheSession)
{
    AuthServiceFixture f;
    f.start();
    const auto guest = f.signInGuest();
    EXPECT_TRUE(guest.isAnonymous);
    EXPECT_EQ(guest.email, std::nullopt);

    ASSERT_EQ(f.server.requests().size(), 1);
    const auto request = f.server.requests().first();
    EXPECT_EQ(request.path, QString::fromLatin1(FakeIdentityServer::signUpPath));
    EXPECT_EQ(request.key, testing::awkwardAPIKey());  // arrived intact: it was percent-encoded
    EXPECT_FALSE(request.rawQuery.contains('&'));
    EXPECT_TRUE(request.headers.value("content-type").startsWith("application/json"));
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), QJsonObject({ { "returnSecureToken", true } }));

    EXPECT_EQ(f.published, (std::vector<std::optional<FirebaseAuthenticatedUser>> { guest }));
    EXPECT_EQ(f.service->currentUser(), guest);
    EXPECT_EQ(f.service->tokenRequests().identity(), guest.uid);
    const auto stored = testing::resultOf(f.store->load());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->uid, guest.uid);
    EXPECT_EQ(stored->idToken, f.server.lastIDToken());
    EXPECT_EQ(stored->expiresAt, f.clock.addSecs(3600));

    // A restart restores the session without a request; its fresh token costs nothing.
    f.start();
    EXPECT_EQ(f.service->currentUser(), guest);
    EXPECT_EQ(f.token().value(), stored->idToken);
    EXPECT_EQ(f.server.requests().size(), 1);
}

TEST(FirebaseAuthService, FallbackTokenIsRefreshedFromSixtySecondsBeforeExpiry)
{
    AuthServiceFixture f;
    f.start();
    f.signInGuest();
    const QString first = f.server.lastIDToken();

    f.clock = f.clock.addSecs(3600 - 61);
    EXPECT_EQ(f.token().value(), first);
    EXPECT_EQ(f.server.requestCount(FakeIdentityServer::tokenPath), 0);

    f.clock = f.clock.addSecs(1);
    const auto refreshed = f.token();
    ASSERT_TRUE(refreshed.hasValue());
    EXPECT_NE(refreshed.value(), first);
    ASSERT_EQ(f.server.requestCount(FakeIdentityServer::tokenPath), 1);
    const auto request = f.server.requests().last();
    EXPECT_EQ(request.key, testing::awkwardAPIKey());
    EXPECT_TRUE(request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    const auto form = formFieldsOf(request.body);
    EXPECT_EQ(form.value("grant_type"), QStringLiteral("refresh_token"));
    EXPECT_EQ(form.value("refresh_token"), testing::resultOf(f.store->load())->refreshToken);
    EXPECT_EQ(testing::resultOf(f.store->load())->idToken, refreshed.value());

    // A forced request always refreshes.
    EXPECT_TRUE(f.token(true).hasValue());
    EXPECT_EQ(f.server.requestCount(FakeIdentityServer::tokenPath), 2);
}

TEST(FirebaseAuthService, TenConcurrentRequestsForADueTokenMakeOneRefresh)
{
    AuthServiceFixture f;
    f.start();
    f.signInGuest();
    f.clock = f.clock.addSecs(3600);
    f.server.setAnswerDelay(30);

    std::vector<QCoro::Task<FirebaseAuthService::TokenResult>> requests;
    for (int i = 0; i < 10; ++i)
        requests.push_back(f.service->currentIDToken(false));
    std::vector<QString> tokens;
    for (auto& request : requests) {
        const auto result = resultOf(request);
        ASSERT_TRUE(result.hasValue());
        tokens.push_back(result.value());
    }
    EXPECT_EQ(f.server.requestCount(FakeIdentityServer::tokenPath), 1);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), f.server.lastIDToken()), 10);
}

// A service that rotates refresh tokens retires the one the keyring holds once its successor is
// used: the refreshed pair is in the keyring before the new ID token goes out, and a forced
// request meanwhile waits for that refresh instead of refreshing with a token not stored yet. A
// request that needs no new token is not held by the slow keyring.
TEST(FirebaseAuthService, ARefreshedTokenGoesOutOnlyOnceTheKeyringHoldsItsPair)
{
    AuthServiceFixture f;
    f.start();
    f.signInGuest();
    f.server.rotatesRefreshTokens = true;
    const std::optional<QString> signedUp = f.service->fallbackRefreshToken();
    f.clock = f.clock.addSecs(3600);
    const auto keyringWrites = [](const InMemorySecretStore& secrets) {
        return secrets.operations().filter(QStringLiteral("write")).size();
    };
    const qsizetype writesBefore = keyringWrites(*f.secrets);
    f.secrets->holdAnswers();
    // What the keyring had written when the refreshed token came out (the coroutine's parameters,
    // not a lambda's captures, outlive its first suspension).
    std::optional<qsizetype> writesWhenOut;
    auto due = [](AuthServiceFixture& fixture, std::optional<qsizetype>& writes,
                   auto count) -> QCoro::Task<FirebaseAuthService::TokenResult> {
        auto request = fixture.service->currentIDToken(false);
        auto token = co_await std::move(request);
        writes = count(*fixture.secrets);
        co_return token;
    }(f, writesWhenOut, keyringWrites);
    ASSERT_TRUE(testing::waitUntil([&] { return f.service->fallbackRefreshToken() != signedUp && f.secrets->heldCount() > 0; },
        "the refreshed pair's save asked of the keyring"));
    const auto unforced = f.token(false);
    ASSERT_TRUE(unforced.hasValue());
    EXPECT_EQ(unforced.value(), f.server.lastIDToken()) << "a request that needs no new token waited for the keyring";
    auto forced = f.service->currentIDToken(true);

    f.secrets->releaseAnswers();
    const auto refreshed = resultOf(due);
    ASSERT_TRUE(refreshed.hasValue());
    EXPECT_EQ(writesWhenOut, writesBefore + 1) << "the new token went out before the keyring held its refresh token";
    EXPECT_EQ(refreshed.value(), f.server.lastIDToken());
    const auto joined = resultOf(forced);
    ASSERT_TRUE(joined.hasValue());
    EXPECT_EQ(joined.value(), refreshed.value());
    EXPECT_EQ(f.server.requestCount(FakeIdentityServer::tokenPath), 1) << "a second refresh was started with an unstored token";
    EXPECT_EQ(testing::resultOf(f.store->load())->refreshToken, f.service->fallbackRefreshToken());
}

TEST(FirebaseAuthService, RefreshRepliesAreReadAsTheServiceSendsThem)
{
    struct Case {
        const char* name;
        QString expiresIn;
        qint64 lifetime;
    };
    for (const Case& c : { Case { "decimal", "3600", 3600 }, Case { "plus", "+60", 60 }, Case { "letters", "abc", 3600 },
             Case { "empty", "", 3600 }, Case { "negative", "-5", -5 }, Case { "overflow", "99999999999999999999", 3600 } }) {
        AuthServiceFixture f;
        f.start();
        f.signInGuest();
        f.server.expiresIn = c.expiresIn;
        ASSERT_TRUE(f.token(true).hasValue()) << c.name;
        EXPECT_EQ(f.service->fallbackTokenExpiresAt(), f.clock.addSecs(c.lifetime)) << c.name;
    }

    // An expiry in the past makes the very next request refresh again.
    AuthServiceFixture f;
    f.start();
    f.signInGuest();
    f.server.expiresIn = QStringLiteral("-5");
    ASSERT_TRUE(f.token(true).hasValue());
    ASSERT_TRUE(f.token(false).hasValue());
    EXPECT_EQ(f.server.requestCount(FakeIdentityServer::tokenPath), 2);

    // A reply without a new refresh token, or with an empty one, keeps the old one.
    const QString refreshToken = *f.service->fallbackRefreshToken();
    f.server.refreshOmitsRefreshToken = true;
    ASSERT_TRUE(f.token(true).hasValue());
    EXPECT_EQ(f.service->fallbackRefreshToken(), refreshToken);
    f.server.refreshOmitsRefreshToken = false;
    f.server.rotatedRefreshToken = QString();
    ASSERT_TRUE(f.token(true).hasValue());
    EXPECT_EQ(f.service->fallbackRefreshToken(), refreshToken);
    f.server.rotatedRefreshToken = QStringLiteral("rotated");
    ASSERT_TRUE(f.token(true).hasValue());
    EXPECT_EQ(f.service->fallbackRefreshToken(), QStringLiteral("rotated"));
    EXPECT_EQ(testing::resultOf(f.store->load())->refreshToken, QStringLiteral("rotated"));

    // Without "user_id" the reply is accepted.
    f.server.refreshOmitsUserID = true;
    EXPECT_TRUE(f.token(true).hasValue());
}

TEST(FirebaseAuthService, UnusableRefreshRepliesChangeNothing)
{
    AuthServiceFixture f;
    f.start();
    const auto guest = f.signInGuest();
    const auto before = testing::resultOf(f.store->load());
    const auto unchanged = [&] {
        EXPECT_EQ(f.service->fallbackIDToken(), before->idToken);
        EXPECT_EQ(f.service->fallbackRefreshToken(), before->refreshToken);
        EXPECT_EQ(testing::resultOf(f.store->load()), before);
        EXPECT_EQ(f.service->currentUser(), guest);
    };

    // Another account's tokens.
    f.server.refreshUserID = QStringLiteral("someone-else");
    auto result = f.token(true);
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().isCancellation());
    unchanged();
    f.server.refreshUserID.reset();

    // A refused refresh that may pass (see the next test for those that cannot): the status and
    // body reach the detail, credentials do not.
    FakeIdentityServer::Reply refused;
    refused.status = 400;
    refused.body
        = QByteArrayLiteral(R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER","refresh_token":"secret-r"}})");
    f.server.enqueue(FakeIdentityServer::tokenPath, refused);
    result = f.token(true);
    ASSERT_FALSE(result.hasValue());
    ASSERT_TRUE(result.error().isServiceError(Kind::anonymousSignInFailed));
    const QString detail = result.error().serviceError()->detail();
    EXPECT_TRUE(detail.startsWith(QStringLiteral("Firebase token refresh failed (HTTP 400). {\"error\"")));
    EXPECT_TRUE(detail.contains(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER")));
    EXPECT_FALSE(detail.contains(QStringLiteral("secret-r")));
    unchanged();

    // A body that is not JSON, and JSON without the required members.
    for (const QByteArray& body : { QByteArray("<html>gateway</html>"), QByteArray(R"({"id_token":"x"})"),
             QByteArray(R"({"id_token":"x","expires_in":3600})") }) {
        FakeIdentityServer::Reply odd;
        odd.body = body;
        f.server.enqueue(FakeIdentityServer::tokenPath, odd);
        result = f.token(true);
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error().kind(), IdentityOperationError::Kind::decoding) << body.constData();
        unchanged();
    }
}

TEST(FirebaseAuthService, ARefreshRefusedForGoodEndsTheGuestsSessionAndANewGuestTakesItsPlaceAtOnce)
{
    struct Case {
        const char* name;
        int status;
        QByteArray message;
        bool ends;
    };
    const Case cases[] = {
        { "refresh token refused", 400, "INVALID_REFRESH_TOKEN", true },
        { "account deleted", 400, "USER_NOT_FOUND", true },
        { "account disabled, with an explanation", 400, "USER_DISABLED : The user account has been disabled.", true },
        { "token revoked", 400, "TOKEN_EXPIRED", true },
        { "too many attempts", 400, "TOO_MANY_ATTEMPTS_TRY_LATER", false },
        { "a server fault that names a refusal", 503, "INVALID_REFRESH_TOKEN", false },
        { "a code inside other words", 400, "NOT INVALID_REFRESH_TOKEN", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthServiceFixture f;
        f.start();
        const auto guest = f.signInGuest();
        const auto stored = testing::resultOf(f.store->load());
        ASSERT_TRUE(stored.has_value());
        f.published.clear();
        testing::AccountLogCapture log;
        const int signUpsBefore = f.server.requestCount(FakeIdentityServer::signUpPath);

        FakeIdentityServer::Reply refused;
        refused.status = c.status;
        refused.body = R"({"error":{"code":)" + QByteArray::number(c.status) + R"(,"message":")" + c.message
            + R"(","status":"INVALID_ARGUMENT"}})";
        f.server.enqueue(FakeIdentityServer::tokenPath, refused);
        EXPECT_FALSE(f.token(true).hasValue());

        // The code is logged either way; no token ever is.
        const QString code = QString::fromLatin1(c.message).section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(log.all().contains(QStringLiteral("HTTP %1 %2").arg(c.status).arg(code))) << log.all().toStdString();
        EXPECT_FALSE(log.all().contains(stored->refreshToken));
        EXPECT_FALSE(log.all().contains(stored->idToken));
        if (!c.ends) {
            EXPECT_EQ(f.service->currentUser(), guest);
            EXPECT_EQ(testing::resultOf(f.store->load()), stored);
            EXPECT_TRUE(f.published.empty());
            continue;
        }
        // A guest has nothing to sign in again with: its session ends as a sign-out ends it and a
        // new guest session takes its place at once (one sign-up, which a caller joins), published
        // with no moment of nobody before it, so that what the person was doing can go on.
        EXPECT_NE(f.service->currentUser(), guest);
        const auto next = f.signInGuest();
        EXPECT_NE(next.uid, guest.uid);
        EXPECT_EQ(f.server.requestCount(FakeIdentityServer::signUpPath), signUpsBefore + 1);
        EXPECT_EQ(f.published, (std::vector<std::optional<FirebaseAuthenticatedUser>> { next }));
        EXPECT_EQ(f.service->tokenRequests().identity(), next.uid);
        const auto renewedStored = testing::resultOf(f.store->load());
        ASSERT_TRUE(renewedStored.has_value());
        EXPECT_EQ(renewedStored->uid, next.uid);
        EXPECT_EQ(f.secrets->itemCount(), 1);
        EXPECT_TRUE(f.token().hasValue());
        // A restart finds the new guest, never the refused one.
        const int refreshes = f.server.requestCount(FakeIdentityServer::tokenPath);
        f.start();
        EXPECT_EQ(f.service->currentUser(), next);
        EXPECT_EQ(f.server.requestCount(FakeIdentityServer::tokenPath), refreshes);
    }
}

TEST(FirebaseAuthService, AFailedGuestSignInLeavesALogLineWithItsCodeAndNothingOfTheReply)
{
    struct Case {
        const char* name;
        FakeIdentityServer::Reply reply;
        QString expected;
    };
    FakeIdentityServer::Reply refused;
    refused.status = 400;
    refused.body = QByteArrayLiteral(R"({"error":{"message":"OPERATION_NOT_ALLOWED","idToken":"secret-id"}})");
    FakeIdentityServer::Reply unreadable;
    unreadable.body = QByteArrayLiteral(R"({"idToken":"secret-id"})");
    const Case cases[] = {
        { "refused", refused, QStringLiteral("HTTP 400 OPERATION_NOT_ALLOWED") },
        { "unreadable", unreadable, QStringLiteral("guest sign-in failed: ") + IdentityOperationError::decodingErrorDomain },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthServiceFixture f;
        f.start();
        testing::AccountLogCapture log;
        f.server.enqueue(FakeIdentityServer::signUpPath, c.reply);
        EXPECT_FALSE(resultOf(f.service->signInAnonymouslyIfNeeded()).hasValue());
        EXPECT_TRUE(log.all().contains(c.expected)) << log.all().toStdString();
        EXPECT_TRUE(log.all().contains(QStringLiteral("guest sign-in failed"))) << log.all().toStdString();
        EXPECT_FALSE(log.all().contains(QStringLiteral("secret-id")));
    }
}

TEST(FirebaseAuthService, RejectedTokenIsNeverHandedOutAgain)
{
    AuthServiceFixture f;
    f.start();
    const auto guest = f.signInGuest();
    const QString rejected = f.token().value();

    // A rejection for another account changes nothing.
    f.service->rejectIDToken(rejected, QStringLiteral("not-the-current-uid"));
    EXPECT_EQ(f.token().value(), rejected);
    EXPECT_EQ(f.server.requestCount(FakeIdentityServer::tokenPath), 0);

    // For the current account, the next request refreshes although the token is fresh...
    f.service->rejectIDToken(rejected, guest.uid);
    f.server.repeatIDToken = true;  // ...and the service answers with the same token again.
    const auto again = f.token();
    ASSERT_FALSE(again.hasValue());
    EXPECT_TRUE(again.error().isURLError(IdentityOperationError::urlUserAuthenticationRequired));
    EXPECT_EQ(f.server.requestCount(FakeIdentityServer::tokenPath), 1);
    EXPECT_EQ(f.service->fallbackIDToken(), rejected);  // not stored

    f.server.repeatIDToken = false;
    const auto fresh = f.token();
    ASSERT_TRUE(fresh.hasValue());
    EXPECT_NE(fresh.value(), rejected);
}

TEST(FirebaseAuthService, SignOutClearsTheSessionAndReportsItLater)
{
    AuthServiceFixture f;
    f.start();
    const auto guest = f.signInGuest();
    f.published.clear();

    // A refresh on its way when the account goes must not deliver the old account's token.
    f.clock = f.clock.addSecs(3600);
    f.server.setAnswerDelay(50);
    auto pending = f.service->currentIDToken(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.requestCount(FakeIdentityServer::tokenPath) == 1; }));

    ASSERT_TRUE(f.service->signOut().hasValue());
    EXPECT_EQ(f.service->currentUser(), std::nullopt);
    EXPECT_EQ(testing::resultOf(f.store->load()), std::nullopt);
    EXPECT_EQ(f.secrets->itemCount(), 0);
    EXPECT_EQ(f.service->tokenRequests().identity(), std::nullopt);
    // The client's listener reports the sign-out after the call, as the client would.
    EXPECT_TRUE(f.published.empty());
    const auto result = resultOf(pending);
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().isCancellation());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.published.empty(); }));
    EXPECT_EQ(f.published, (std::vector<std::optional<FirebaseAuthenticatedUser>> { std::nullopt }));
    EXPECT_EQ(f.service->fallbackIDToken(), std::nullopt);
    Q_UNUSED(guest);
}

TEST(FirebaseAuthService, ClientReportsArePublishedOncePerChange)
{
    AuthServiceFixture f;
    ScriptedClient client;
    f.start(client.boundary(f.lookup()));

    // A report the client has already overtaken is dropped.
    client.user = person("a");
    client.report(person("b"));
    client.report(std::nullopt);
    EXPECT_TRUE(f.published.empty());

    client.report(person("a"));
    client.report(person("a"));
    client.user = person("a", QStringLiteral("Ann"));
    client.report(person("a", QStringLiteral("Ann")));
    ASSERT_EQ(f.published.size(), 2u);
    EXPECT_EQ(f.published[1]->displayName, QStringLiteral("Ann"));
    EXPECT_EQ(f.service->tokenRequests().identity(), QStringLiteral("a"));
    EXPECT_EQ(f.service->currentUser(), person("a", QStringLiteral("Ann")));
}

TEST(FirebaseAuthService, FirstPublicationReachesTheSubscriberEvenWhenNobodyIsSignedIn)
{
    AuthServiceFixture f;
    ScriptedClient client;
    f.start(client.boundary(f.lookup()));
    client.report(std::nullopt);
    EXPECT_EQ(f.published, (std::vector<std::optional<FirebaseAuthenticatedUser>> { std::nullopt }));
}

TEST(FirebaseAuthService, ClientSignOutLeavesTheFallbackSessionCurrent)
{
    AuthServiceFixture f;
    f.start();
    const auto guest = f.signInGuest();  // a REST fallback session, stored

    ScriptedClient client;
    f.start(client.boundary(f.lookup()));
    EXPECT_EQ(f.service->currentUser(), guest);
    client.user = person("c");
    client.report(person("c"));
    EXPECT_EQ(f.service->currentUser(), person("c"));
    client.user.reset();
    client.report(std::nullopt);
    EXPECT_EQ(f.published.back(), guest);
    EXPECT_EQ(f.service->currentUser(), guest);
}

TEST(FirebaseAuthService, FailedClientSignOutStillTearsTheLocalSessionDown)
{
    AuthServiceFixture f;
    f.start();
    f.signInGuest();
    ScriptedClient client;
    client.failSignOut = true;
    int googleSignOuts = 0;
    f.start(client.boundary(f.lookup()));
    f.service->setGoogleSignOut([&] { ++googleSignOuts; });
    const auto before = f.service->sessionGeneration();

    const auto result = f.service->signOut();
    ASSERT_FALSE(result.hasValue());
    ASSERT_TRUE(result.error().isServiceError(Kind::signOutFailed));
    EXPECT_EQ(result.error().serviceError()->message({}), QStringLiteral("Failed to sign out: network error"));
    EXPECT_EQ(googleSignOuts, 1);
    EXPECT_EQ(f.service->fallbackSession(), std::nullopt);
    EXPECT_EQ(testing::resultOf(f.store->load()), std::nullopt);
    EXPECT_NE(f.service->sessionGeneration(), before);
}

TEST(FirebaseAuthServiceError, MessagesInEveryLanguageAndSafeDetails)
{
    const auto error = FirebaseAuthServiceError::withDetail(Kind::signOutFailed, QStringLiteral("D"));
    FirebaseAuthServiceError::Language chinese { FirebaseAuthServiceError::Language::Script::chinese, {}, {} };
    EXPECT_EQ(error.message(chinese), QStringLiteral("退出登录失败：D"));
    FirebaseAuthServiceError::Language german { FirebaseAuthServiceError::Language::Script::catalog,
        [](const QString& english) -> std::optional<QString> {
            if (english == QLatin1String("Failed to sign out: D"))
                return QStringLiteral("Abmelden fehlgeschlagen: D");
            return std::nullopt;
        },
        {} };
    EXPECT_EQ(error.message(german), QStringLiteral("Abmelden fehlgeschlagen: D"));
    const auto other = FirebaseAuthServiceError::plain(Kind::canceled);
    EXPECT_EQ(other.message(german), QStringLiteral("Sign-in was canceled."));

    const QString leaky = QStringLiteral(
        "POST https://host/v1/token?key=AIzaSecret&x=1 failed: {\"id_token\":\"eyJhbGciOi.eyJzdWIi.sig\","
        "\"refreshToken\":\"r-secret\"} Authorization: Bearer abc.def refresh_token=form-secret");
    const QString safe = FirebaseAuthServiceError::sanitizedDiagnostic(leaky + QString(2000, QLatin1Char('x')));
    for (const char* secret : { "AIzaSecret", "eyJhbGciOi", "r-secret", "abc.def", "form-secret" })
        EXPECT_FALSE(safe.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(safe.contains(QStringLiteral("x=1")));
    EXPECT_LE(safe.size(), FirebaseAuthServiceError::maximumDiagnosticLength + 1);
}

TEST(FirebaseAuthService, DiagnosticStringListsSortedUserInfo)
{
    const auto plain = IdentityOperationError::identityClient(QStringLiteral("D"), 7, QStringLiteral("desc"));
    EXPECT_EQ(FirebaseAuthService::diagnosticString(plain).split('\n').size(), 4);
    const auto withInfo = IdentityOperationError::identityClient(
        QStringLiteral("D"), 7, QStringLiteral("desc"), { { "b", "2" }, { "a", "1" } });
    EXPECT_EQ(FirebaseAuthService::diagnosticString(withInfo).split('\n').mid(4),
        QStringList({ "userInfo:", "a: 1", "b: 2" }));
}

}  // namespace
}  // namespace venkal
