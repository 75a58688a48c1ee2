// The Google account connection: its rules over a scripted sign-in client, and the real browser
// sign-in client played against loopback Google endpoints.

#include "account/signin/google_authorization_client.h"
#include "account/signin/oauth_google_sign_in_client.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "platform/fake/in_memory_secret_store.h"
#include "tests/support/services/google_oauth_fakes.h"
#include "tests/support/runner/test_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using WorkspaceError = GoogleWorkspaceConnectionError;
using Product = GoogleWorkspaceConnectorProduct;
using User = GoogleAuthorizationClient::User;
using UserOutcome = GoogleAuthorizationClient::UserOutcome;
using testing::resultOf;

const QString gmailScope = QStringLiteral("https://www.googleapis.com/auth/gmail.compose");
const QString calendarScope = QStringLiteral("https://www.googleapis.com/auth/calendar.events");

User userWith(QStringList scopes, QString token = QStringLiteral("ya29.token"))
{
    User user;
    user.accessToken = std::move(token);
    user.grantedScopes = std::move(scopes);
    user.email = QStringLiteral("ada@example.com");
    return user;
}

// Answers as scripted and records what it was asked.
class ScriptedClient final : public GoogleAuthorizationClient {
public:
    std::optional<User> current;
    UserOutcome restored = Unexpected { GoogleSignInError::failed(
        IdentityOperationError::identityClient(QStringLiteral("com.google.GIDSignIn"), -4, QStringLiteral("No sign-in."))) };
    UserOutcome signedIn = std::optional<User> {};
    UserOutcome consented = std::optional<User> {};
    std::optional<UserOutcome> refreshed;
    QList<GoogleSignInClient::Configuration> configurations;
    QStringList calls;
    QStringList askedScopes;

    void configure(GoogleSignInClient::Configuration configuration) override { configurations << configuration; }
    std::optional<User> currentUser() const override { return current; }
    QCoro::Task<UserOutcome> restorePreviousSignIn() override
    {
        calls << QStringLiteral("restore");
        co_return UserOutcome(restored);
    }
    QCoro::Task<UserOutcome> signIn(QStringList scopes, CancellationToken) override
    {
        calls << QStringLiteral("signIn");
        askedScopes = scopes;
        co_return UserOutcome(signedIn);
    }
    QCoro::Task<UserOutcome> addScopes(QStringList scopes, CancellationToken) override
    {
        calls << QStringLiteral("addScopes");
        askedScopes = scopes;
        co_return UserOutcome(consented);
    }
    QCoro::Task<UserOutcome> refreshTokensIfNeeded() override
    {
        calls << QStringLiteral("refresh");
        if (refreshed)
            co_return UserOutcome(*refreshed);
        co_return UserOutcome(current ? current : (restored ? restored.value() : std::nullopt));
    }
    void signOut() override { calls << QStringLiteral("signOut"); }
};

class GoogleConnection : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedClient> client = std::make_shared<ScriptedClient>();
    std::optional<QString> clientID = QStringLiteral(" client-id.apps ");
    std::optional<QString> serverClientID;
    GoogleWorkspaceConnectionService service { client, [this] { return clientID; }, [this] { return serverClientID; } };
    QWidget window;

    Result<GoogleWorkspaceConnectionRecord, WorkspaceError> authorize(Product product, QWidget* from)
    {
        return resultOf(service.authorize(product, from));
    }
};

TEST_F(GoogleConnection, WindowFirstThenClientConfiguration)
{
    clientID.reset();
    const auto noWindow = authorize(Product::gmail, nullptr);
    ASSERT_FALSE(noWindow);
    EXPECT_EQ(noWindow.error().errorCase, WorkspaceError::Case::missingPresentingWindow);

    clientID = QStringLiteral("   ");
    const auto noClient = authorize(Product::gmail, &window);
    ASSERT_FALSE(noClient);
    EXPECT_EQ(noClient.error().errorCase, WorkspaceError::Case::missingClientID);
    EXPECT_TRUE(client->calls.isEmpty());

    clientID = QStringLiteral(" client-id.apps ");
    serverClientID = QStringLiteral("  ");
    client->current = userWith({ gmailScope });
    ASSERT_TRUE(authorize(Product::gmail, &window));
    serverClientID = QStringLiteral(" server-id ");
    ASSERT_TRUE(resultOf(service.accessToken({ gmailScope })));
    ASSERT_EQ(client->configurations.size(), 2);
    EXPECT_EQ(client->configurations.at(0), (GoogleSignInClient::Configuration { QStringLiteral("client-id.apps"), std::nullopt }));
    EXPECT_EQ(client->configurations.at(1),
        (GoogleSignInClient::Configuration { QStringLiteral("client-id.apps"), QStringLiteral("server-id") }));
}

TEST_F(GoogleConnection, AuthorizeRestoresAsksForMissingScopesOrSignsIn)
{
    // A restored user who holds the scope: no interface, tokens refreshed, all scopes sorted.
    client->restored = std::optional(userWith({ QStringLiteral("openid"), gmailScope, QStringLiteral("email") }));
    const auto held = authorize(Product::gmail, &window);
    ASSERT_TRUE(held) << held.error().errorDescription().toStdString();
    EXPECT_EQ(client->calls, (QStringList { QStringLiteral("restore"), QStringLiteral("refresh") }));
    EXPECT_EQ(held->grantedScopes, (QStringList { QStringLiteral("email"), gmailScope, QStringLiteral("openid") }));
    EXPECT_EQ(held->provider, QStringLiteral("gmail"));
    EXPECT_EQ(held->email, QStringLiteral("ada@example.com"));

    // One who lacks it gets the consent for the product's whole scope list.
    client->calls.clear();
    client->consented = std::optional(userWith({ gmailScope, calendarScope }));
    const auto consented = authorize(Product::calendar, &window);
    ASSERT_TRUE(consented);
    EXPECT_EQ(client->calls, (QStringList { QStringLiteral("restore"), QStringLiteral("addScopes") }));
    EXPECT_EQ(client->askedScopes, (QStringList { calendarScope }));
    EXPECT_EQ(consented->provider, QStringLiteral("google_calendar"));

    // Consent that still lacks the scope gives no record.
    client->consented = std::optional(userWith({ gmailScope }));
    const auto withheld = authorize(Product::calendar, &window);
    ASSERT_FALSE(withheld);
    EXPECT_EQ(withheld.error().errorCase, WorkspaceError::Case::missingRequiredScopes);
    EXPECT_EQ(withheld.error().scopes, (QStringList { calendarScope }));

    // Nothing to restore: the interactive sign-in, whatever the restore's error was.
    client->calls.clear();
    client->restored = Unexpected { GoogleSignInError::failed(IdentityOperationError::timedOut()) };
    client->signedIn = std::optional(userWith({ calendarScope }));
    ASSERT_TRUE(authorize(Product::calendar, &window));
    EXPECT_EQ(client->calls, (QStringList { QStringLiteral("restore"), QStringLiteral("signIn") }));
}

TEST_F(GoogleConnection, AccessTokenNeverShowsAnythingAndChecksScopesBeforeRefreshing)
{
    const auto none = resultOf(service.accessToken({ gmailScope }));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().errorCase, WorkspaceError::Case::authorizationFailed);
    EXPECT_EQ(none.error().reason, QStringLiteral("No sign-in. (com.google.GIDSignIn:-4)"));
    client->restored = std::optional<User> {};
    EXPECT_EQ(resultOf(service.accessToken({ gmailScope })).error().errorCase, WorkspaceError::Case::missingGoogleUser);
    EXPECT_FALSE(client->calls.contains(QStringLiteral("signIn")));

    client->calls.clear();
    client->current = userWith({ calendarScope });
    const auto lacking = resultOf(service.accessToken({ gmailScope }));
    ASSERT_FALSE(lacking);
    EXPECT_EQ(lacking.error().scopes, (QStringList { gmailScope }));
    EXPECT_EQ(lacking.error().message(InterfaceLanguage::english),
        QStringLiteral("Google authorization is missing required access. Reauthorize Gmail/Calendar."));
    EXPECT_FALSE(client->calls.contains(QStringLiteral("refresh")));

    client->current = userWith({ gmailScope }, QStringLiteral(" \n"));
    EXPECT_EQ(resultOf(service.accessToken({ gmailScope })).error().errorCase, WorkspaceError::Case::missingAccessToken);
    client->current = userWith({ gmailScope }, QStringLiteral("  ya29.padded \n"));
    EXPECT_EQ(resultOf(service.accessToken({ gmailScope })).value(), QStringLiteral("ya29.padded"));
    // A refresh that fails ends the request.
    client->refreshed = Unexpected { GoogleSignInError::failed(IdentityOperationError::url(-1009, QString())) };
    const auto refused = resultOf(service.accessToken({ gmailScope }));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().reason, QStringLiteral("venkal.url:-1009"));
}

TEST(GoogleConnectionRecord, EncodesWithoutAnAbsentEmail)
{
    const QDateTime at(QDate(2001, 1, 1), QTime(0, 1, 40), Qt::UTC);
    const QJsonObject full = QJsonDocument::fromJson(
        GoogleWorkspaceConnectionRecord { QStringLiteral("a@b.c"), { gmailScope }, at, QStringLiteral("gmail") }.encoded())
                                 .object();
    EXPECT_EQ(full.value(QStringLiteral("connectedAt")).toDouble(), 100.0);
    EXPECT_EQ(full.value(QStringLiteral("email")).toString(), QStringLiteral("a@b.c"));
    const QJsonObject bare = QJsonDocument::fromJson(
        GoogleWorkspaceConnectionRecord { std::nullopt, {}, at, QStringLiteral("google_calendar") }.encoded())
                                 .object();
    EXPECT_EQ(bare.keys(), (QStringList { QStringLiteral("connectedAt"), QStringLiteral("grantedScopes"), QStringLiteral("provider") }));
}

// The real client: the browser played by a follower of Google's redirects.
class GoogleConnectionThroughTheBrowser : public ::testing::Test {
protected:
    testing::GoogleEndpoints google;
    std::shared_ptr<testing::FollowingBrowser> browser = std::make_shared<testing::FollowingBrowser>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    QWidget window;

    std::shared_ptr<OAuthGoogleSignInClient> newClient()
    {
        return std::make_shared<OAuthGoogleSignInClient>(google.endpoints(), browser, nullptr, nullptr, secrets);
    }
    static GoogleWorkspaceConnectionService serviceOver(std::shared_ptr<OAuthGoogleSignInClient> client)
    {
        return GoogleWorkspaceConnectionService(client, [] { return std::optional(QStringLiteral("client-id.apps")); });
    }
    std::optional<QByteArray> storedRefreshToken() const
    {
        return secrets->item(OAuthGoogleSignInClient::refreshTokenService(), OAuthGoogleSignInClient::refreshTokenAccount());
    }
};

TEST_F(GoogleConnectionThroughTheBrowser, SignInThenMoreScopesThenARestoreInALaterRun)
{
    auto service = serviceOver(newClient());
    const auto gmail = resultOf(service.authorize(Product::gmail, &window));
    ASSERT_TRUE(gmail) << gmail.error().errorDescription().toStdString();
    EXPECT_EQ(gmail->grantedScopes,
        (QStringList { QStringLiteral("email"), gmailScope, QStringLiteral("openid"), QStringLiteral("profile") }));
    EXPECT_EQ(google.authorizeQuery.queryItemValue(QStringLiteral("access_type")), QStringLiteral("offline"));
    EXPECT_EQ(storedRefreshToken(), google.refreshToken.toUtf8());

    // The calendar's scope on top, keeping Gmail's.
    const auto calendar = resultOf(service.authorize(Product::calendar, &window));
    ASSERT_TRUE(calendar) << calendar.error().errorDescription().toStdString();
    EXPECT_EQ(google.authorizeQuery.queryItemValue(QStringLiteral("include_granted_scopes")), QStringLiteral("true"));
    EXPECT_TRUE(calendar->grantedScopes.contains(gmailScope));
    EXPECT_TRUE(calendar->grantedScopes.contains(calendarScope));
    EXPECT_EQ(browser->opened.size(), 2);

    // A later run restores from the stored refresh token without the browser.
    auto later = serviceOver(newClient());
    const auto token = resultOf(later.accessToken({ calendarScope }));
    ASSERT_TRUE(token) << token.error().errorDescription().toStdString();
    EXPECT_EQ(token.value(), QStringLiteral("ya29.access+token-3"));
    EXPECT_EQ(browser->opened.size(), 2);
    const auto refresh = google.server.lastRequest();
    ASSERT_TRUE(refresh);
    EXPECT_EQ(testing::formOf(refresh->body).queryItemValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
}

TEST_F(GoogleConnectionThroughTheBrowser, WithheldScopeRevokedGrantAndSignOut)
{
    google.withheldScopes = { gmailScope };
    auto service = serviceOver(newClient());
    const auto withheld = resultOf(service.authorize(Product::gmail, &window));
    ASSERT_FALSE(withheld);
    EXPECT_EQ(withheld.error().errorCase, WorkspaceError::Case::missingRequiredScopes);

    // A grant the user revoked: the token request fails and the stored grant is dropped.
    google.withheldScopes.clear();
    ASSERT_TRUE(resultOf(service.authorize(Product::gmail, &window)));
    google.refreshRevoked = true;
    auto later = serviceOver(newClient());
    const auto revoked = resultOf(later.accessToken({ gmailScope }));
    ASSERT_FALSE(revoked);
    EXPECT_EQ(revoked.error().errorCase, WorkspaceError::Case::authorizationFailed);
    ASSERT_TRUE(testing::waitUntil([&] { return !storedRefreshToken(); }));

    // Connecting again takes the browser; sign-out then forgets the user and the stored grant.
    google.refreshRevoked = false;
    const int opened = int(browser->opened.size());
    auto laterClient = newClient();
    auto again = serviceOver(laterClient);
    ASSERT_TRUE(resultOf(again.authorize(Product::gmail, &window)));
    EXPECT_EQ(browser->opened.size(), opened + 1);
    ASSERT_TRUE(testing::waitUntil([&] { return bool(storedRefreshToken()); }));
    again.signOut();
    EXPECT_EQ(laterClient->currentUser(), std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return !storedRefreshToken(); }));
    EXPECT_EQ(resultOf(again.accessToken({ gmailScope })).error().errorCase, WorkspaceError::Case::authorizationFailed);
    EXPECT_EQ(browser->opened.size(), opened + 1);
}

} // namespace
} // namespace venkal
