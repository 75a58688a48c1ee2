#pragma once

#include "account/signin/google_sign_in_client.h"
#include "platform/session/url_opener.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace venkal {

// Google sign-in through the user's browser: the OAuth 2.0 authorization code flow with PKCE
// (S256), Google's answer taken on a one-time listener on 127.0.0.1, the answer's `state`
// checked against this sign-in's own, and the code exchanged at the token endpoint for the
// user's ID token and access token. Nothing is kept once the sign-in has reported.
class OAuthGoogleSignInClient final : public QObject, public GoogleSignInClient {
    Q_OBJECT

public:
    struct Endpoints {
        QUrl authorization;
        QUrl token;
    };
    // The build's Google endpoints.
    static Endpoints standardEndpoints();

    // Without a network manager, one owned by the client.
    OAuthGoogleSignInClient(Endpoints endpoints, std::shared_ptr<UrlOpener> browser,
        QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~OAuthGoogleSignInClient() override;

    void configure(Configuration configuration) override;
    QCoro::Task<Outcome> signIn(CancellationToken cancellation) override;
    // The client keeps no Google session between sign-ins, so there is nothing to end.
    void signOut() override { }

    // The text shown in the browser once Google's answer has arrived.
    static QString finishedPageText();
    // PKCE: a fresh code verifier, and the S256 challenge of one.
    static QString newCodeVerifier();
    static QString codeChallenge(const QString& verifier);

private:
    Endpoints m_endpoints;
    std::shared_ptr<UrlOpener> m_browser;
    QPointer<QNetworkAccessManager> m_network;
    Configuration m_configuration;
};

} // namespace venkal
