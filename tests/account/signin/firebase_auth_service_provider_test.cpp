// Google and Apple sign-in of the sign-in service: the guard around provider sign-ins, the two
// flows' reports, the identity client's link and sign-in, and the REST provider sign-in that
// takes over when the client cannot keep the session.

#include "account/signin/apple_sign_in_nonce.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/account/firebase_auth_service_fixture.h"
#include "tests/support/services/google_oauth_fakes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <deque>

namespace venkal {
namespace {

using testing::AuthServiceFixture;
using testing::FakeIdentityServer;
using testing::resultOf;
using Kind = FirebaseAuthServiceError::Kind;
using UserResult = FirebaseAuthService::UserResult;
using Published = std::vector<std::optional<FirebaseAuthenticatedUser>>;

const QString signInWithIdp = QString::fromLatin1(FakeIdentityServer::signInWithIdpPath);
const QString tokenPath = QString::fromLatin1(FakeIdentityServer::tokenPath);

template <class T> QCoro::Task<T> answerOf(std::shared_ptr<SuspendedCaller<T>> answer)
{
    co_return co_await answer->wait();
}

GoogleSignInReport googleUser(std::optional<QString> idToken = QStringLiteral("google-id-token"),
    QString accessToken = QStringLiteral("google+access&token"))
{
    return { GoogleSignInReport::User { std::move(idToken), std::move(accessToken) } };
}

// Reports what the test scripts, at once or when the test releases it.
struct FakeGoogleClient final : GoogleSignInClient {
    std::deque<Outcome> scripted;
    bool hold = false;
    std::vector<std::shared_ptr<SuspendedCaller<Outcome>>> held;
    std::vector<Configuration> configurations;
    int signIns = 0;
    int signOuts = 0;

    void configure(Configuration configuration) override { configurations.push_back(std::move(configuration)); }
    QCoro::Task<Outcome> signIn(CancellationToken) override
    {
        ++signIns;
        auto answer = SuspendedCaller<Outcome>::make();
        held.push_back(answer);
        if (!hold)
            release();
        return answerOf(answer);
    }
    void signOut() override { ++signOuts; }
    void release()
    {
        for (auto& answer : held) {
            Outcome outcome = scripted.empty() ? Outcome(googleUser()) : scripted.front();
            if (!scripted.empty())
                scripted.pop_front();
            answer->resume(std::move(outcome));
        }
        held.clear();
    }
};

struct FakeAppleProvider final : AppleSignInProvider {
    std::optional<Outcome> scripted;
    std::vector<Request> requests;
    QCoro::Task<Outcome> authorize(Request request) override
    {
        requests.push_back(request);
        auto answer = SuspendedCaller<Outcome>::make();
        answer->resume(scripted.value_or(
            Outcome(Authorization { true, QByteArray("apple.identity.token"), QStringLiteral("Ada") })));
        return answerOf(answer);
    }
};

// An identity client that can hold a session: guests are linked, collisions carry the other
// account's credential, and every call is recorded.
struct LinkingClient : testing::ObservedIdentityClient {
    std::optional<FirebaseCredentialFailure> linkFailure;
    std::optional<FirebaseCredentialFailure> signInFailure;
    std::vector<FirebaseProviderCredential> links;
    std::vector<FirebaseProviderCredential> signIns;
    std::vector<bool> tokenFetches;

    static QCoro::Task<FirebaseIdentityBoundary::CredentialResult> answer(FirebaseIdentityBoundary::CredentialResult r)
    {
        co_return r;
    }
    static QCoro::Task<Result<QString, IdentityOperationError>> token(QString value) { co_return value; }

    FirebaseIdentityBoundary boundary(const FirebaseConfigurationLookup& lookup)
    {
        FirebaseIdentityBoundary b = observedBoundary(lookup);
        b.fetchIDToken = [this](bool force) {
            tokenFetches.push_back(force);
            return token(QStringLiteral(" fresh-guest-token "));
        };
        b.linkCredential = [this](FirebaseProviderCredential credential) {
            links.push_back(credential);
            if (linkFailure)
                return answer(Unexpected { *linkFailure });
            user = FirebaseAuthenticatedUser { user->uid, QStringLiteral("ada@example.test"), QStringLiteral("Ada"),
                false };
            listener(user);
            return answer(*user);
        };
        b.signInWithCredential = [this](FirebaseProviderCredential credential) {
            signIns.push_back(credential);
            if (signInFailure)
                return answer(Unexpected { *signInFailure });
            user = FirebaseAuthenticatedUser { QStringLiteral("owner-of-") + credential.idToken, std::nullopt,
                std::nullopt, false };
            listener(user);
            return answer(*user);
        };
        return b;
    }
};

IdentityOperationError clientError(int code, const QString& text = QStringLiteral("client error"))
{
    return IdentityOperationError::identityClient(FirebaseIdentityBoundary::identityClientErrorDomain(), code, text);
}

struct ProviderFixture : AuthServiceFixture {
    std::shared_ptr<FakeGoogleClient> google = std::make_shared<FakeGoogleClient>();
    std::shared_ptr<FakeAppleProvider> apple = std::make_shared<FakeAppleProvider>();

    FirebaseAuthService& begin(std::optional<FirebaseIdentityBoundary> boundary = std::nullopt)
    {
        auto& s = start(std::move(boundary));
        s.setGoogleSignInClient(google);
        s.setAppleSignInProvider(apple);
        return s;
    }

    std::optional<QJsonObject> idpBody() const
    {
        for (const auto& request : server.requests())
            if (request.path == signInWithIdp)
                return QJsonDocument::fromJson(request.body).object();
        return std::nullopt;
    }
};

QList<QPair<QString, QString>> postBodyOf(const QJsonObject& body)
{
    return QUrlQuery(body.value(QStringLiteral("postBody")).toString()).queryItems(QUrl::FullyDecoded);
}

TEST(FirebaseAuthServiceProvider, GoogleOverRESTUpgradesTheGuestAndBecomesTheSession)
{
    struct Case {
        const char* name;
        bool guestFirst;
        bool guestTokenExpired;
    };
    const Case cases[] = {
        { "nobody signed in", false, false },
        { "a REST guest with a fresh token", true, false },
        { "a REST guest whose token has expired", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderFixture f;
        f.begin();
        std::optional<FirebaseAuthenticatedUser> guest;
        if (c.guestFirst)
            guest = f.signInGuest();
        if (c.guestTokenExpired)
            f.clock = f.clock.addSecs(7200);
        f.published.clear();
        const int refreshesBefore = f.server.requestCount(tokenPath);

        const auto result = resultOf(f.service->signInWithGoogle());
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().localizedDescription());
        const auto account = result.value();
        EXPECT_FALSE(account.isAnonymous);
        EXPECT_EQ(account.email, QStringLiteral("user@example.test"));
        EXPECT_EQ(account.displayName, std::nullopt);
        if (guest) {
            EXPECT_EQ(account.uid, guest->uid); // upgraded in place
        }

        const auto body = f.idpBody();
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->value(QStringLiteral("requestUri")).toString(),
            QStringLiteral("https://%1/auth")
                .arg(InfoDictionary::main().bundleIdentifier().value_or(FirebaseAuthService::defaultRequestURIHost())));
        EXPECT_EQ(body->value(QStringLiteral("returnSecureToken")), QJsonValue(true));
        EXPECT_EQ(body->value(QStringLiteral("returnIdpCredential")), QJsonValue(true));
        const QList<QPair<QString, QString>> form { { QStringLiteral("providerId"), QStringLiteral("google.com") },
            { QStringLiteral("id_token"), QStringLiteral("google-id-token") },
            { QStringLiteral("access_token"), QStringLiteral("google+access&token") } };
        EXPECT_EQ(postBodyOf(*body), form);
        EXPECT_EQ(body->contains(QStringLiteral("idToken")), c.guestFirst);
        EXPECT_EQ(body->contains(QStringLiteral("autoCreate")), c.guestFirst);
        // An expired guest token is renewed before it is offered as the upgrade token.
        EXPECT_EQ(f.server.requestCount(tokenPath) - refreshesBefore, c.guestTokenExpired ? 1 : 0);

        EXPECT_EQ(f.service->currentUser(), account);
        EXPECT_EQ(f.service->fallbackSession(), account);
        EXPECT_EQ(f.published, Published { account });
        EXPECT_EQ(f.service->tokenRequests().identity(), account.uid);
        const auto stored = testing::resultOf(f.store->load());
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->uid, account.uid);
        EXPECT_FALSE(stored->isAnonymous);
        EXPECT_FALSE(f.service->hasProviderIdentityOperation());
        ASSERT_EQ(f.google->configurations.size(), 1u);
        EXPECT_EQ(f.google->configurations.front().clientID, QStringLiteral("client-id.apps.example"));
    }
}

TEST(FirebaseAuthServiceProvider, GoogleThroughTheBrowserEndsAsTheRESTSession)
{
    ProviderFixture f;
    testing::GoogleEndpoints google;
    auto browser = std::make_shared<testing::FollowingBrowser>();
    f.start();
    f.service->setGoogleSignInClient(std::make_shared<OAuthGoogleSignInClient>(google.endpoints(), browser));
    f.server.providerAccounts.insert(QStringLiteral("eyJ.google-id.token"),
        { QStringLiteral("google-person"), QStringLiteral("person@example.test"), QStringLiteral("Person") });

    const auto result = resultOf(f.service->signInWithGoogle());
    ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().localizedDescription());
    EXPECT_EQ(result.value(),
        (FirebaseAuthenticatedUser {
            QStringLiteral("google-person"), QStringLiteral("person@example.test"), QStringLiteral("Person"), false }));
    EXPECT_EQ(
        google.authorizeQuery.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client-id.apps.example"));
    const auto body = f.idpBody();
    ASSERT_TRUE(body.has_value());
    const QList<QPair<QString, QString>> form { { QStringLiteral("providerId"), QStringLiteral("google.com") },
        { QStringLiteral("id_token"), QStringLiteral("eyJ.google-id.token") },
        { QStringLiteral("access_token"), QStringLiteral("ya29.access+token") } };
    EXPECT_EQ(postBodyOf(*body), form);
    EXPECT_EQ(f.service->fallbackSession(), result.value());
}

TEST(FirebaseAuthServiceProvider, GoogleReportsMapToTheirErrors)
{
    using Outcome = GoogleSignInClient::Outcome;
    struct Case {
        const char* name;
        Outcome report;
        std::optional<Kind> kind; // none: the sign-in succeeds
    };
    const Case cases[] = {
        { "the user cancels", Unexpected { GoogleSignInError::cancelledByUser() }, Kind::canceled },
        { "a failure whose text says cancelled is still a failure",
            Unexpected { GoogleSignInError::failed(
                IdentityOperationError::url(-1, QStringLiteral("Request cancelled by server"))) },
            Kind::googleSignInFailed },
        { "no user", GoogleSignInReport {}, Kind::missingGoogleUser },
        { "no ID token", googleUser(std::nullopt), Kind::missingGoogleToken },
        { "an empty ID token", googleUser(QString()), Kind::missingGoogleToken },
        { "an empty access token still signs in", googleUser(QStringLiteral("google-id-token"), QString()),
            std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderFixture f;
        f.begin();
        f.google->scripted.push_back(c.report);
        const auto result = resultOf(f.service->signInWithGoogle());
        EXPECT_FALSE(f.service->hasProviderIdentityOperation());
        if (!c.kind) {
            EXPECT_TRUE(result.hasValue());
            continue;
        }
        ASSERT_FALSE(result.hasValue());
        EXPECT_TRUE(result.error().isServiceError(*c.kind)) << qPrintable(result.error().localizedDescription());
        EXPECT_EQ(f.server.requestCount(signInWithIdp), 0);
        EXPECT_EQ(f.service->currentUser(), std::nullopt);
    }
}

TEST(FirebaseAuthServiceProvider, GoogleConfigurationComesFromTheServiceAndTheInformationEntry)
{
    struct Case {
        const char* name;
        QString configuredClientID;
        QVariant serverEntry;
        std::optional<QString> serverClientID;
    };
    const Case cases[] = {
        { "no server client ID", QStringLiteral("client-id.apps.example"), QVariant(), std::nullopt },
        { "a server client ID of spaces", QStringLiteral("client-id.apps.example"), QStringLiteral("  \n"),
            std::nullopt },
        { "a padded server client ID", QStringLiteral("client-id.apps.example"), QStringLiteral(" server.apps "),
            QStringLiteral("server.apps") },
        { "a server client ID that is not text", QStringLiteral("client-id.apps.example"), QVariant(true),
            std::nullopt },
        { "no Google client ID", QString(), QVariant(), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap info = InfoDictionary::main().values();
        if (c.serverEntry.isValid())
            info.insert(FirebaseAuthService::googleServerClientIDKey(), c.serverEntry);
        InfoDictionary::setMainForTesting(info);
        ProviderFixture f;
        if (c.configuredClientID.isEmpty()) {
            QFile file(f.configuration.path() + QStringLiteral("/GoogleService-Info.plist"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>API_KEY</key><string>%1</string></dict></plist>
)")
                           .arg(testing::awkwardAPIKey().toHtmlEscaped())
                           .toUtf8());
        }
        f.begin();
        const auto result = resultOf(f.service->signInWithGoogle());
        InfoDictionary::setMainForTesting(std::nullopt);
        if (c.configuredClientID.isEmpty()) {
            ASSERT_FALSE(result.hasValue());
            EXPECT_TRUE(result.error().isServiceError(Kind::missingClientID));
            EXPECT_EQ(f.google->signIns, 0);
            continue;
        }
        ASSERT_TRUE(result.hasValue());
        ASSERT_EQ(f.google->configurations.size(), 1u);
        EXPECT_EQ(f.google->configurations.front(),
            (GoogleSignInClient::Configuration { c.configuredClientID, c.serverClientID }));
    }
}

TEST(FirebaseAuthServiceProvider, OneProviderSignInAtATimeAndSessionChangesEndIt)
{
    // A second sign-in while the first waits for the browser fails at once, without a browser.
    {
        ProviderFixture f;
        f.begin();
        f.google->hold = true;
        auto first = f.service->signInWithGoogle();
        ASSERT_TRUE(f.service->hasProviderIdentityOperation());
        const auto second = resultOf(f.service->signInWithGoogle());
        ASSERT_FALSE(second.hasValue());
        EXPECT_TRUE(second.error().isCancellation());
        const auto guest = resultOf(f.service->signInAnonymouslyIfNeeded());
        ASSERT_FALSE(guest.hasValue());
        EXPECT_TRUE(guest.error().isCancellation());
        EXPECT_EQ(f.google->signIns, 1);
        f.google->release();
        EXPECT_TRUE(resultOf(first).hasValue());
    }
    // Signing out while the browser is open: the report that follows is dropped.
    {
        ProviderFixture f;
        f.begin();
        f.published.clear();
        f.google->hold = true;
        auto signingIn = f.service->signInWithGoogle();
        ASSERT_TRUE(f.service->signOut().hasValue());
        f.google->release();
        const auto result = resultOf(signingIn);
        ASSERT_FALSE(result.hasValue());
        EXPECT_TRUE(result.error().isCancellation());
        EXPECT_EQ(f.server.requestCount(signInWithIdp), 0);
        EXPECT_FALSE(f.service->hasProviderIdentityOperation());
        QCoreApplication::processEvents();
        for (const auto& published : f.published)
            EXPECT_EQ(published, std::nullopt);
    }
    // Signing out while the REST sign-in is on the wire: its answer changes nothing.
    {
        ProviderFixture f;
        f.begin();
        f.server.enqueue(signInWithIdp, FakeIdentityServer::Reply { .hang = true });
        auto signingIn = f.service->signInWithGoogle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.requestCount(signInWithIdp) == 1; }));
        ASSERT_TRUE(f.service->signOut().hasValue());
        f.server.releaseHeldRequests();
        const auto result = resultOf(signingIn);
        ASSERT_FALSE(result.hasValue());
        EXPECT_TRUE(result.error().isCancellation());
        EXPECT_EQ(testing::resultOf(f.store->load()), std::nullopt);
        EXPECT_EQ(f.service->fallbackSession(), std::nullopt);
    }
}

TEST(FirebaseAuthServiceProvider, AnIdentityReportedDuringASignInThatEndsStaleIsRetired)
{
    ProviderFixture f;
    LinkingClient client;
    client.signInFailure = FirebaseCredentialFailure { clientError(17020, QStringLiteral("network error")) };
    f.begin(client.boundary(f.lookup()));
    f.google->hold = true;
    auto signingIn = f.service->signInWithGoogle();

    // The client reports a new account, then the user signs out before the sign-in returns.
    client.user = FirebaseAuthenticatedUser { QStringLiteral("half-signed-in"), std::nullopt, std::nullopt, false };
    client.listener(client.user);
    ASSERT_TRUE(f.service->signOut().hasValue());
    client.user = FirebaseAuthenticatedUser { QStringLiteral("half-signed-in"), std::nullopt, std::nullopt, false };
    const int signOutsBefore = client.signOuts;
    f.google->release();
    const auto result = resultOf(signingIn);
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().isCancellation());
    EXPECT_TRUE(f.service->retiredIdentities().contains(QStringLiteral("half-signed-in")));
    EXPECT_EQ(client.signOuts, signOutsBefore + 1);
    EXPECT_EQ(client.user, std::nullopt);
    EXPECT_EQ(f.service->currentUser(), std::nullopt);
}

TEST(FirebaseAuthServiceProvider, TheIdentityClientLinksItsGuestOrSignsInToTheAccountThatOwnsTheCredential)
{
    const FirebaseProviderCredential updated { FirebaseProviderCredential::Provider::google, QStringLiteral("updated"),
        QStringLiteral("updated-access"), QString(), std::nullopt };
    struct Case {
        const char* name;
        bool clientGuest;
        std::optional<FirebaseCredentialFailure> linkFailure;
        std::optional<FirebaseCredentialFailure> signInFailure;
        QString expectedUID; // empty: the exchange fails
        size_t links;
        size_t signIns;
        std::optional<QString> signInToken;
    };
    const Case cases[] = {
        { "a guest is linked in place", true, std::nullopt, std::nullopt, QStringLiteral("client-guest"), 1, 0,
            std::nullopt },
        { "a credential of another account signs in there with the updated credential", true,
            FirebaseCredentialFailure { clientError(17025), updated }, std::nullopt, QStringLiteral("owner-of-updated"),
            1, 1, QStringLiteral("updated") },
        { "an e-mail collision without an updated credential signs in with the credential", true,
            FirebaseCredentialFailure { clientError(17007), std::nullopt }, std::nullopt,
            QStringLiteral("owner-of-google-id-token"), 1, 1, QStringLiteral("google-id-token") },
        { "the collision's sign-in fails", true, FirebaseCredentialFailure { clientError(17012), std::nullopt },
            FirebaseCredentialFailure { clientError(17020) }, QString(), 1, 1, QStringLiteral("google-id-token") },
        { "another link failure", true, FirebaseCredentialFailure { clientError(17020) }, std::nullopt, QString(), 1, 0,
            std::nullopt },
        { "nobody signed in: a plain sign-in", false, std::nullopt, std::nullopt,
            QStringLiteral("owner-of-google-id-token"), 0, 1, QStringLiteral("google-id-token") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderFixture f;
        LinkingClient client;
        if (c.clientGuest)
            client.user
                = FirebaseAuthenticatedUser { QStringLiteral("client-guest"), std::nullopt, std::nullopt, true };
        client.linkFailure = c.linkFailure;
        client.signInFailure = c.signInFailure;
        f.begin(client.boundary(f.lookup()));
        f.published.clear();
        const auto result = resultOf(f.service->signInWithGoogle());
        EXPECT_EQ(client.links.size(), c.links);
        ASSERT_EQ(client.signIns.size(), c.signIns);
        if (c.signInToken) {
            EXPECT_EQ(client.signIns.front().idToken, *c.signInToken);
        }
        EXPECT_EQ(f.server.requestCount(signInWithIdp), 0);
        if (c.expectedUID.isEmpty()) {
            ASSERT_FALSE(result.hasValue());
            ASSERT_TRUE(result.error().isServiceError(Kind::firebaseCredentialExchangeFailed));
            EXPECT_TRUE(result.error().serviceError()->detail().contains(QStringLiteral("code: 17020")));
            continue;
        }
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().localizedDescription());
        EXPECT_EQ(result.value().uid, c.expectedUID);
        EXPECT_FALSE(result.value().isAnonymous);
        EXPECT_EQ(f.service->currentUser(), result.value());
        ASSERT_FALSE(f.published.empty());
        EXPECT_EQ(f.published.back(), result.value());
    }
}

TEST(FirebaseAuthServiceProvider, AKeychainFailureOfTheClientSendsTheSignInOverRESTWithTheGuestsFreshToken)
{
    ProviderFixture f;
    LinkingClient client;
    client.user = FirebaseAuthenticatedUser { QStringLiteral("client-guest"), std::nullopt, std::nullopt, true };
    client.linkFailure = FirebaseCredentialFailure { IdentityOperationError::identityClient(
        QStringLiteral("NSOSStatusErrorDomain"), -34018, QStringLiteral("SecItemAdd failed")) };
    f.server.providerAccounts.insert(QStringLiteral("google-id-token"),
        { QStringLiteral("google-person"), QStringLiteral("person@example.test"), QStringLiteral("Person") });
    f.begin(client.boundary(f.lookup()));
    f.server.enqueue(signInWithIdp, FakeIdentityServer::Reply {}); // the normal answer
    const auto result = resultOf(f.service->signInWithGoogle());
    // The fake service does not know the client's token, so it refuses the upgrade.
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(client.tokenFetches, std::vector<bool> { true });
    const auto body = f.idpBody();
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->value(QStringLiteral("idToken")).toString(), QStringLiteral("fresh-guest-token"));
    EXPECT_EQ(body->value(QStringLiteral("autoCreate")), QJsonValue(false));
    ASSERT_TRUE(result.error().isServiceError(Kind::firebaseCredentialExchangeFailed));
    EXPECT_TRUE(result.error().serviceError()->detail().startsWith(
        QStringLiteral("Firebase identity provider sign-in failed (HTTP 400). ")));
}

TEST(FirebaseAuthServiceProvider, RESTProviderRepliesAreReadAsTheServiceSendsThem)
{
    struct Case {
        const char* name;
        FakeIdentityServer::Reply reply;
        std::optional<Kind> kind; // none with a value: a decoding error; none without: success
        bool decodingError;
        qint64 lifetime;
    };
    const Case cases[] = {
        { "HTTP 400 with a text body", { .status = 400, .body = QByteArray("bad idp") },
            Kind::firebaseCredentialExchangeFailed, false, 0 },
        { "no refresh token", { .body = QByteArray(R"({"localId":"u","idToken":"i","expiresIn":"3600"})") },
            std::nullopt, true, 0 },
        { "an e-mail of the wrong type",
            { .body = QByteArray(R"({"localId":"u","idToken":"i","refreshToken":"r","expiresIn":"3600","email":7})") },
            std::nullopt, true, 0 },
        { "no e-mail nor name, a lifetime of -5 s",
            { .body = QByteArray(R"({"localId":"u","idToken":"i","refreshToken":"r","expiresIn":"-5"})") },
            std::nullopt, false, -5 },
        { "letters for a lifetime",
            { .body = QByteArray(R"({"localId":"u","idToken":"i","refreshToken":"r","expiresIn":"soon"})") },
            std::nullopt, false, 3600 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderFixture f;
        f.begin();
        f.server.enqueue(signInWithIdp, c.reply);
        const auto result = resultOf(f.service->signInWithGoogle());
        if (c.kind || c.decodingError) {
            ASSERT_FALSE(result.hasValue());
            if (c.kind) {
                ASSERT_TRUE(result.error().isServiceError(*c.kind));
                EXPECT_EQ(result.error().serviceError()->detail(),
                    QStringLiteral("Firebase identity provider sign-in failed (HTTP 400). bad idp"));
            } else {
                EXPECT_EQ(result.error().kind(), IdentityOperationError::Kind::decoding);
            }
            EXPECT_EQ(testing::resultOf(f.store->load()), std::nullopt);
            EXPECT_EQ(f.service->fallbackSession(), std::nullopt);
            continue;
        }
        ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().localizedDescription());
        EXPECT_EQ(
            result.value(), (FirebaseAuthenticatedUser { QStringLiteral("u"), std::nullopt, std::nullopt, false }));
        EXPECT_EQ(f.service->fallbackTokenExpiresAt(), f.clock.addSecs(c.lifetime));
    }
}

TEST(FirebaseAuthServiceProvider, AppleSignInSendsTheHashedNonceAndTheRawNonceWithTheCredential)
{
    ProviderFixture f;
    f.begin();
    const auto result = resultOf(f.service->signInWithApple());
    ASSERT_TRUE(result.hasValue()) << qPrintable(result.error().localizedDescription());
    ASSERT_EQ(f.apple->requests.size(), 1u);
    EXPECT_EQ(f.apple->requests.front().scopes, (QStringList { QStringLiteral("fullName"), QStringLiteral("email") }));
    const auto body = f.idpBody();
    ASSERT_TRUE(body.has_value());
    const auto form = postBodyOf(*body);
    ASSERT_EQ(form.size(), 3);
    EXPECT_EQ(form[0], (QPair<QString, QString> { QStringLiteral("providerId"), QStringLiteral("apple.com") }));
    EXPECT_EQ(
        form[1], (QPair<QString, QString> { QStringLiteral("id_token"), QStringLiteral("apple.identity.token") }));
    EXPECT_EQ(form[2].first, QStringLiteral("nonce"));
    const QString rawNonce = form[2].second;
    EXPECT_EQ(rawNonce.size(), 32);
    EXPECT_EQ(f.apple->requests.front().hashedNonce, AppleSignInNonce::sha256(rawNonce));
}

TEST(FirebaseAuthServiceProvider, AppleReportsMapToTheirErrors)
{
    using Authorization = AppleSignInProvider::Authorization;
    using Outcome = AppleSignInProvider::Outcome;
    struct Case {
        const char* name;
        bool hasProvider;
        Outcome report;
        Kind kind;
    };
    const Outcome fine = Authorization { true, QByteArray("token"), std::nullopt };
    const Case cases[] = {
        { "this build has no Sign in with Apple", false, fine, Kind::appleSignInFailed },
        { "the user cancels", true,
            Unexpected { AppleSignInProvider::Error { AppleSignInProvider::Error::Kind::cancelledByUser } },
            Kind::canceled },
        { "another failure", true,
            Unexpected { AppleSignInProvider::Error { AppleSignInProvider::Error::Kind::failed,
                IdentityOperationError::url(-1, QStringLiteral("The operation couldn't be completed. (cancel)")) } },
            Kind::appleSignInFailed },
        { "not an Apple ID credential", true, Authorization { false, QByteArray("token"), std::nullopt },
            Kind::appleSignInFailed },
        { "no identity token", true, Authorization { true, std::nullopt, std::nullopt }, Kind::missingAppleToken },
        { "an empty identity token", true, Authorization { true, QByteArray(), std::nullopt },
            Kind::missingAppleToken },
        { "an identity token that is not UTF-8", true, Authorization { true, QByteArray("\xff\xfe"), std::nullopt },
            Kind::invalidAppleToken },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderFixture f;
        f.begin();
        if (!c.hasProvider)
            f.service->setAppleSignInProvider(nullptr);
        f.apple->scripted = c.report;
        const auto result = resultOf(f.service->signInWithApple());
        ASSERT_FALSE(result.hasValue());
        EXPECT_TRUE(result.error().isServiceError(c.kind)) << qPrintable(result.error().localizedDescription());
        EXPECT_EQ(f.server.requestCount(signInWithIdp), 0);
        EXPECT_FALSE(f.service->hasProviderIdentityOperation());
    }
}

TEST(AppleSignInNonce, DrawsFromTheAlphabetAndHashesToLowerCaseHex)
{
    // Bytes of 64 and more are dropped; rounds continue until the nonce is complete.
    std::deque<QByteArray> rounds { QByteArray("\x00\x40\xff\x3f\x16", 5) + QByteArray(11, '\x80'),
        QByteArray("\x01\x02", 2) + QByteArray(14, '\x05') };
    const auto source = [&](int count) -> Result<QByteArray, int> {
        EXPECT_EQ(count, 16);
        auto next = rounds.front();
        rounds.pop_front();
        return next;
    };
    const auto nonce = AppleSignInNonce::random(5, source);
    ASSERT_TRUE(nonce.hasValue());
    EXPECT_EQ(nonce.value(), QStringLiteral("0_M12"));

    const auto failing
        = AppleSignInNonce::random(32, [](int) -> Result<QByteArray, int> { return Unexpected { -25291 }; });
    ASSERT_FALSE(failing.hasValue());
    EXPECT_EQ(failing.error(), -25291);

    for (int i = 0; i < 20; ++i) {
        const auto drawn = AppleSignInNonce::random(32);
        ASSERT_TRUE(drawn.hasValue());
        EXPECT_EQ(drawn.value().size(), 32);
        EXPECT_FALSE(drawn.value().contains(QLatin1Char('W')));
        for (const QChar ch : drawn.value())
            EXPECT_TRUE(AppleSignInNonce::alphabet().contains(ch));
    }
    EXPECT_EQ(AppleSignInNonce::alphabet().size(), 64);
    EXPECT_EQ(AppleSignInNonce::sha256(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(FirebaseAuthServiceProvider, SigningOutSignsTheGoogleClientOutAndShouldFallbackRecognisesKeychainFailures)
{
    ProviderFixture f;
    f.begin();
    ASSERT_TRUE(f.service->signOut().hasValue());
    EXPECT_EQ(f.google->signOuts, 1);

    struct Case {
        IdentityOperationError error;
        bool fallsBack;
    };
    const Case cases[] = {
        { clientError(FirebaseIdentityBoundary::keychainErrorCode), true },
        { IdentityOperationError::identityClient(QStringLiteral("Other"), 17995, QStringLiteral("x")), false },
        { clientError(17020, QStringLiteral("SecItemCopyMatching failed")), true },
        { clientError(17020, QStringLiteral("Keychain locked")), true },
        { clientError(17020, QStringLiteral("network error")), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirebaseAuthService::shouldFallbackToRESTIdentitySignIn(c.error), c.fallsBack)
            << qPrintable(c.error.localizedDescription());
}

// A browser whose tab the user closed: it takes the address and never comes back.
struct ClosedTabBrowser final : UrlOpener {
    int opened = 0;
    bool open(const QUrl&) override
    {
        ++opened;
        return true;
    }
};

TEST(FirebaseAuthServiceProvider, AGoogleSignInLeftInTheBrowserEndsAsTheUsersCancelWhenItsOwnerSaysSo)
{
    ProviderFixture f;
    testing::GoogleEndpoints google;
    auto closedTab = std::make_shared<ClosedTabBrowser>();
    f.start();
    f.service->setGoogleSignInClient(std::make_shared<OAuthGoogleSignInClient>(google.endpoints(), closedTab));

    const CancellationToken userCancel;
    auto signingIn = f.service->signInWithGoogle({}, userCancel);
    ASSERT_TRUE(testing::waitUntil([&] { return closedTab->opened == 1; }, "the browser"));
    EXPECT_TRUE(f.service->hasProviderIdentityOperation());

    userCancel.cancel();
    ASSERT_TRUE(testing::waitUntil([&] { return !f.service->hasProviderIdentityOperation(); }, "the cancelled sign-in"));
    const UserResult cancelled = resultOf(signingIn);
    ASSERT_FALSE(cancelled.hasValue());
    // The user's own cancel, not the cancellation of an abandoned call: the views only note it.
    EXPECT_TRUE(cancelled.error().isServiceError(Kind::canceled)) << qPrintable(cancelled.error().localizedDescription());
    EXPECT_FALSE(f.service->hasProviderIdentityOperation());
    EXPECT_EQ(f.server.requestCount(signInWithIdp), 0);

    // The next sign-in is not kept out, and a cancel once the browser has answered changes nothing.
    auto browser = std::make_shared<testing::FollowingBrowser>();
    f.service->setGoogleSignInClient(std::make_shared<OAuthGoogleSignInClient>(google.endpoints(), browser));
    const CancellationToken lateCancel;
    auto signingInAgain = f.service->signInWithGoogle({}, lateCancel);
    QObject::connect(&f.server, &FakeIdentityServer::requestReceived, [&lateCancel](const QString& path) {
        if (path == signInWithIdp)
            lateCancel.cancel();
    });
    const UserResult signedIn = resultOf(signingInAgain);
    ASSERT_TRUE(signedIn.hasValue()) << qPrintable(signedIn.error().localizedDescription());
    EXPECT_EQ(f.service->currentUser(), signedIn.value());
}

// The REST calls of the service, each run on a fresh service; the refresh on a guest's session.
struct RESTCall {
    const char* name;
    QString path;
    std::function<bool(ProviderFixture&)> run;
    // A successful answer of that call, padded with `padding`.
    std::function<QByteArray(const QByteArray& padding)> answer;
};

std::vector<RESTCall> restCalls()
{
    return {
        { "sign-up", QString::fromLatin1(FakeIdentityServer::signUpPath),
            [](ProviderFixture& f) { return resultOf(f.service->signInAnonymouslyIfNeeded()).hasValue(); },
            [](const QByteArray& padding) {
                return R"({"idToken":"id-x","refreshToken":"refresh-x","expiresIn":"3600","localId":"x","padding":")"
                    + padding + R"("})";
            } },
        { "provider sign-in", signInWithIdp,
            [](ProviderFixture& f) { return resultOf(f.service->signInWithGoogle()).hasValue(); },
            [](const QByteArray& padding) {
                return R"({"idToken":"id-x","refreshToken":"refresh-x","expiresIn":"3600","localId":"x","padding":")"
                    + padding + R"("})";
            } },
        { "refresh", tokenPath, [](ProviderFixture& f) { return f.token(true).hasValue(); },
            [](const QByteArray& padding) {
                return R"({"id_token":"id-x","refresh_token":"refresh-x","expires_in":"3600","padding":")" + padding
                    + R"("})";
            } },
    };
}

TEST(FirebaseAuthServiceREST, RedirectsOfCallsCarryingTheKeyOrATokenAreNeverFollowed)
{
    for (const auto& call : restCalls()) {
        for (const int status : { 307, 308 }) {
            SCOPED_TRACE(std::string(call.name) + " " + std::to_string(status));
            ProviderFixture f;
            f.begin();
            if (call.path == tokenPath)
                f.signInGuest();
            FakeIdentityServer::Reply redirect;
            redirect.status = status;
            redirect.body = QByteArray("{}");
            redirect.headers = { { "Location", f.server.baseUrl().toEncoded() + "/elsewhere?key=stolen" } };
            f.server.enqueue(call.path, redirect);

            EXPECT_FALSE(call.run(f));
            EXPECT_EQ(f.server.requestCount(call.path), 1);
            EXPECT_EQ(f.server.requestCount(QStringLiteral("/elsewhere")), 0);
        }
    }
}

TEST(FirebaseAuthServiceREST, AnAnswerPastTheBoundIsRefusedUnread)
{
    const QByteArray padding(FirebaseAuthService::maximumRestReplyBytes, 'p');
    for (const auto& call : restCalls()) {
        SCOPED_TRACE(call.name);
        // The same answer without the padding is accepted: only its size refuses it.
        {
            ProviderFixture f;
            f.begin();
            if (call.path == tokenPath)
                f.signInGuest();
            FakeIdentityServer::Reply small;
            small.body = call.answer("ppp");
            f.server.enqueue(call.path, small);
            EXPECT_TRUE(call.run(f));
        }
        ProviderFixture f;
        f.begin();
        if (call.path == tokenPath)
            f.signInGuest();
        const auto before = f.service->currentUser();
        const auto tokenBefore = f.service->fallbackIDToken();
        FakeIdentityServer::Reply huge;
        huge.body = call.answer(padding);
        f.server.enqueue(call.path, huge);

        EXPECT_FALSE(call.run(f));
        EXPECT_EQ(f.service->currentUser(), before);
        EXPECT_EQ(f.service->fallbackIDToken(), tokenBefore);
    }
}

} // namespace
} // namespace venkal
