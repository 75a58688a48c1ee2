// The browser sign-in with Google against a fake authorize and token endpoint on 127.0.0.1.

#include "tests/support/services/google_oauth_fakes.h"
#include "tests/account/task_result.h"

#include <QCryptographicHash>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FollowingBrowser;
using testing::formOf;
using testing::GoogleEndpoints;
using testing::LoopbackHttpRequest;
using testing::LoopbackHttpResponse;
using testing::resultOf;

struct OAuthClientFixture {
    GoogleEndpoints google;
    std::shared_ptr<FollowingBrowser> browser = std::make_shared<FollowingBrowser>();
    OAuthGoogleSignInClient client { google.endpoints(), browser };

    OAuthClientFixture() { client.configure({ QStringLiteral("client-id.apps.example"), std::nullopt }); }
};

TEST(OAuthGoogleSignInClient, CodeFlowWithPKCEGivesTheUsersTokens)
{
    OAuthClientFixture f;
    const auto outcome = resultOf(f.client.signIn({}));
    ASSERT_TRUE(outcome.hasValue()) << qPrintable(outcome.error().error.localizedDescription());
    ASSERT_TRUE(outcome.value().user.has_value());
    EXPECT_EQ(outcome.value().user->idToken, QStringLiteral("eyJ.google-id.token"));
    EXPECT_EQ(outcome.value().user->accessToken, QStringLiteral("ya29.access+token"));

    // The browser was sent to Google with this application's client, a loopback redirect and
    // a hashed PKCE challenge; the token request proved it with the verifier.
    ASSERT_EQ(f.browser->opened.size(), 1);
    const QUrlQuery& authorize = f.google.authorizeQuery;
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client-id.apps.example"));
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    const QUrl redirect(authorize.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    EXPECT_EQ(redirect.scheme(), QStringLiteral("http"));
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(authorize.queryItemValue(QStringLiteral("state")).isEmpty());
    EXPECT_TRUE(
        authorize.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded).contains(QStringLiteral("openid")));

    const auto token = f.google.tokenRequest();
    ASSERT_TRUE(token.has_value());
    const QUrlQuery form = formOf(token->body);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), f.google.code);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), redirect.toString());
    const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
    ASSERT_GE(verifier.size(), 43);
    const QByteArray challenge = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("code_challenge")), QString::fromLatin1(challenge));

    // The listener answered the browser and is gone afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.browser->listenerStatuses.size() == 1; }));
    EXPECT_EQ(f.browser->listenerStatuses.front(), 200);
    QNetworkAccessManager late;
    std::unique_ptr<QNetworkReply> again(late.get(QNetworkRequest(redirect)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->isFinished(); }));
    EXPECT_NE(again->error(), QNetworkReply::NoError);
}

TEST(OAuthGoogleSignInClient, EveryOtherEndingReportsOnceAndNeverHangs)
{
    enum class Expect { cancelledByUser, failed };
    struct Case {
        const char* name;
        std::function<void(OAuthClientFixture&)> arrange;
        Expect expect;
        bool tokenRequested;
    };
    const auto withQuery = [](QList<QPair<QString, QString>> items) {
        return [items](QUrl redirect) {
            QUrlQuery query;
            query.setQueryItems(items);
            redirect.setQuery(query);
            return redirect;
        };
    };
    const Case cases[] = {
        { "the user refuses on Google's page",
            [&](OAuthClientFixture& f) {
                f.browser->alterRedirect = withQuery({ { QStringLiteral("error"), QStringLiteral("access_denied") } });
            },
            Expect::cancelledByUser, false },
        { "Google answers with another error",
            [&](OAuthClientFixture& f) {
                f.browser->alterRedirect = withQuery({ { QStringLiteral("error"), QStringLiteral("invalid_scope") } });
            },
            Expect::failed, false },
        { "an answer with a state of another sign-in",
            [&](OAuthClientFixture& f) {
                f.browser->alterRedirect = withQuery({ { QStringLiteral("code"), QStringLiteral("stolen") },
                    { QStringLiteral("state"), QStringLiteral("forged") } });
            },
            Expect::failed, false },
        { "the token endpoint refuses the code",
            [](OAuthClientFixture& f) { f.google.tokenAnswer = LoopbackHttpResponse::json(400, R"({"error":"invalid_grant"})"); },
            Expect::failed, true },
        { "the token answer has no access token",
            [](OAuthClientFixture& f) { f.google.tokenAnswer = LoopbackHttpResponse::json(200, R"({"id_token":"eyJ.x"})"); },
            Expect::failed, true },
        { "the browser cannot be opened", [](OAuthClientFixture& f) { f.browser->opens = false; }, Expect::failed, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OAuthClientFixture f;
        c.arrange(f);
        const auto outcome = resultOf(f.client.signIn({}));
        ASSERT_FALSE(outcome.hasValue());
        EXPECT_EQ(outcome.error().kind,
            c.expect == Expect::cancelledByUser ? GoogleSignInError::Kind::cancelledByUser
                                                : GoogleSignInError::Kind::failed);
        EXPECT_EQ(f.google.tokenRequest().has_value(), c.tokenRequested);
    }
}

TEST(OAuthGoogleSignInClient, CancellingEndsASignInTheUserWalkedAwayFrom)
{
    OAuthClientFixture f;
    f.browser->alterRedirect = [](QUrl) { return QUrl(); }; // the user never comes back
    CancellationToken cancellation;
    auto signingIn = f.client.signIn(cancellation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.google.server.requests().size() == 1; }));
    cancellation.cancel();
    const auto outcome = resultOf(signingIn);
    ASSERT_FALSE(outcome.hasValue());
    EXPECT_EQ(outcome.error().kind, GoogleSignInError::Kind::cancelledByUser);
}

} // namespace
} // namespace venkal
