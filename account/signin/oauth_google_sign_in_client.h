#pragma once

#include "account/signin/google_authorization_client.h"
#include "account/signin/google_sign_in_client.h"
#include "platform/session/url_opener.h"

#include <QDateTime>

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace venkal {

class SecretStore;

// Google sign-in through the user's browser: the OAuth 2.0 authorization code flow with PKCE
// (S256), Google's answer taken on a one-time listener on 127.0.0.1, the answer's `state`
// checked against this sign-in's own, and the code exchanged at the token endpoint for the
// user's ID token and access token.
//
// The client keeps the signed-in user of this run (its tokens and the scopes Google's token
// answer granted) and, for later runs, only the refresh token, in the secret store: a stored
// refresh token is the previous sign-in that can be restored. Further scopes take another
// browser round trip that keeps the scopes already granted (`include_granted_scopes`).
class OAuthGoogleSignInClient final : public QObject, public GoogleSignInClient, public GoogleAuthorizationClient {
    Q_OBJECT

public:
    struct Endpoints {
        QUrl authorization;
        QUrl token;
    };
    // The build's Google endpoints.
    static Endpoints standardEndpoints();
    // The secret-store item of the refresh token.
    static QString refreshTokenService() { return QStringLiteral("com.venkal.google-sign-in"); }
    static QString refreshTokenAccount() { return QStringLiteral("refresh-token"); }
    // The scopes every sign-in asks for.
    static QStringList basicScopes();

    // Without a network manager, one owned by the client; without a secret store, nothing is kept
    // past this run (the shared client keeps its refresh token in the system's store).
    OAuthGoogleSignInClient(Endpoints endpoints, std::shared_ptr<UrlOpener> browser,
        QNetworkAccessManager* network = nullptr, QObject* parent = nullptr, std::shared_ptr<SecretStore> secrets = {});
    ~OAuthGoogleSignInClient() override;

    // The one client of the process, which account sign-in and the Google account connection
    // share; made on first use with the build's endpoints and the system browser.
    static std::shared_ptr<OAuthGoogleSignInClient> shared();
    static void setSharedForTesting(std::shared_ptr<OAuthGoogleSignInClient> client);

    void configure(Configuration configuration) override;
    QCoro::Task<Outcome> signIn(CancellationToken cancellation) override;
    void signOut() override;

    std::optional<User> currentUser() const override { return m_current; }
    QCoro::Task<UserOutcome> restorePreviousSignIn() override;
    QCoro::Task<UserOutcome> signIn(QStringList additionalScopes, CancellationToken cancellation) override;
    QCoro::Task<UserOutcome> addScopes(QStringList scopes, CancellationToken cancellation) override;
    QCoro::Task<UserOutcome> refreshTokensIfNeeded() override;

    // The text shown in the browser once Google's answer has arrived.
    static QString finishedPageText();
    // PKCE: a fresh code verifier, and the S256 challenge of one.
    static QString newCodeVerifier();
    static QString codeChallenge(const QString& verifier);
    // The "email" claim of an ID token's payload (not verified: the token came straight from
    // Google's token endpoint, and the address is only shown).
    static std::optional<QString> emailOfIDToken(const QString& idToken);

private:
    QCoro::Task<Outcome> browserSignIn(QStringList scopes, bool includeGrantedScopes, bool askConsent,
        CancellationToken cancellation);
    QCoro::Task<UserOutcome> refresh(QString refreshToken);
    QCoro::Task<std::optional<QString>> storedRefreshToken();
    void keepRefreshToken(const QString& refreshToken);

    Endpoints m_endpoints;
    std::shared_ptr<UrlOpener> m_browser;
    QPointer<QNetworkAccessManager> m_network;
    std::shared_ptr<SecretStore> m_secrets;
    Configuration m_configuration;
    std::optional<User> m_current;
    QDateTime m_accessTokenExpiry;
    // Of this run, as stored; empty before one is known.
    QString m_refreshToken;
    // Moves on sign-out, so an answer that arrives after it is not kept.
    quint64 m_generation = 0;
};

} // namespace venkal
