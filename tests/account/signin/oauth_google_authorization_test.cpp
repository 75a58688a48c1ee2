// The browser sign-in client as the Google account connection uses it: the user it keeps, the
// grant the token answer reports, the refresh token kept only in the secret store, restore and
// refresh in a later run, and sign-out.

#include "platform/fake/in_memory_secret_store.h"
#include "tests/account/task_result.h"
#include "tests/support/services/google_oauth_fakes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FollowingBrowser;
using testing::formOf;
using testing::GoogleEndpoints;
using testing::resultOf;

const QString gmailScope = QStringLiteral("https://www.googleapis.com/auth/gmail.compose");

struct AuthorizationFixture {
    GoogleEndpoints google;
    std::shared_ptr<FollowingBrowser> browser = std::make_shared<FollowingBrowser>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();

    std::unique_ptr<OAuthGoogleSignInClient> client()
    {
        auto made = std::make_unique<OAuthGoogleSignInClient>(google.endpoints(), browser, nullptr, nullptr, secrets);
        made->configure({ QStringLiteral("client-id.apps.example"), std::nullopt });
        return made;
    }
    std::optional<QByteArray> stored() const
    {
        return secrets->item(OAuthGoogleSignInClient::refreshTokenService(), OAuthGoogleSignInClient::refreshTokenAccount());
    }
};

QString idTokenWithEmail(const char* email)
{
    const QByteArray payload = QJsonDocument(QJsonObject { { QStringLiteral("email"), QLatin1String(email) } })
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") + QString::fromLatin1(payload) + QStringLiteral(".sig");
}

TEST(OAuthGoogleAuthorization, AccountSignInMakesTheUserTheClientsWithItsGrant)
{
    AuthorizationFixture f;
    f.google.idToken = idTokenWithEmail("ada@example.com").toLatin1();
    auto client = f.client();
    const auto signedIn = resultOf(client->signIn(CancellationToken {}));
    ASSERT_TRUE(signedIn.hasValue());
    const auto current = client->currentUser();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->grantedScopes, (QStringList { QStringLiteral("openid"), QStringLiteral("email"), QStringLiteral("profile") }));
    EXPECT_EQ(current->email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(f.google.authorizeQuery.queryItemValue(QStringLiteral("access_type")), QStringLiteral("offline"));
    // The plain sign-in asks for no consent page of its own.
    EXPECT_FALSE(f.google.authorizeQuery.hasQueryItem(QStringLiteral("prompt")));
    ASSERT_TRUE(::venkal::testing::waitUntil([&] { return bool(f.stored()); }));
    EXPECT_EQ(*f.stored(), f.google.refreshToken.toUtf8());

    // A token still good for an hour needs no request.
    const int requests = int(f.google.server.requests().size());
    const auto fresh = resultOf(client->refreshTokensIfNeeded());
    ASSERT_TRUE(fresh.hasValue());
    EXPECT_EQ(fresh.value()->accessToken, QStringLiteral("ya29.access+token"));
    EXPECT_EQ(f.google.server.requests().size(), requests);
}

TEST(OAuthGoogleAuthorization, MoreScopesKeepThoseGrantedAndALaterRunRestores)
{
    AuthorizationFixture f;
    auto client = f.client();
    ASSERT_TRUE(resultOf(client->signIn(CancellationToken {})).hasValue());
    const auto consented = resultOf(client->addScopes({ gmailScope }, CancellationToken {}));
    ASSERT_TRUE(consented.hasValue());
    EXPECT_EQ(f.google.authorizeQuery.queryItemValue(QStringLiteral("include_granted_scopes")), QStringLiteral("true"));
    EXPECT_EQ(f.google.authorizeQuery.queryItemValue(QStringLiteral("prompt")), QStringLiteral("consent"));
    ASSERT_TRUE(consented.value());
    EXPECT_TRUE(consented.value()->grantedScopes->contains(gmailScope));

    auto later = f.client();
    EXPECT_EQ(later->currentUser(), std::nullopt);
    const auto restored = resultOf(later->restorePreviousSignIn());
    ASSERT_TRUE(restored.hasValue()) << qPrintable(restored.error().error.localizedDescription());
    EXPECT_TRUE(restored.value()->grantedScopes->contains(gmailScope));
    const auto refresh = f.google.server.lastRequest();
    const QUrlQuery form = formOf(refresh->body);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded), f.google.refreshToken);
    EXPECT_EQ(f.browser->opened.size(), 2);
}

TEST(OAuthGoogleAuthorization, NothingStoredRevokedGrantAndSignOut)
{
    AuthorizationFixture f;
    auto empty = f.client();
    const auto nothing = resultOf(empty->restorePreviousSignIn());
    ASSERT_FALSE(nothing.hasValue());
    EXPECT_TRUE(f.google.server.requests().isEmpty());

    auto client = f.client();
    ASSERT_TRUE(resultOf(client->signIn(CancellationToken {})).hasValue());
    ASSERT_TRUE(::venkal::testing::waitUntil([&] { return bool(f.stored()); }));
    f.google.refreshRevoked = true;
    auto later = f.client();
    const auto revoked = resultOf(later->restorePreviousSignIn());
    ASSERT_FALSE(revoked.hasValue());
    ASSERT_TRUE(::venkal::testing::waitUntil([&] { return !f.stored(); }));

    f.google.refreshRevoked = false;
    ASSERT_TRUE(resultOf(later->signIn(CancellationToken {})).hasValue());
    ASSERT_TRUE(::venkal::testing::waitUntil([&] { return bool(f.stored()); }));
    later->signOut();
    EXPECT_EQ(later->currentUser(), std::nullopt);
    ASSERT_TRUE(::venkal::testing::waitUntil([&] { return !f.stored(); }));
    EXPECT_FALSE(resultOf(later->refreshTokensIfNeeded()).hasValue());
}

} // namespace
} // namespace venkal
