#pragma once

// Google's side of the browser sign-in, on 127.0.0.1: a fake authorize and token endpoint, and a
// fake browser that follows the authorize address the way a browser would: it asks the authorize
// endpoint, then makes the redirect request to the application's listener itself.

#include "account/signin/oauth_google_sign_in_client.h"
#include "tests/support/services/loopback_http_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace venkal::testing {

inline QUrlQuery formOf(const QByteArray& body)
{
    QByteArray decoded = body;
    decoded.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(decoded));
}

// Opens nothing on the desktop: it asks the authorize endpoint and follows its redirect, after
// an optional change of the redirect address (to play a forged or refused answer).
class FollowingBrowser final : public UrlOpener {
public:
    std::function<QUrl(QUrl)> alterRedirect;
    bool opens = true;
    QList<QUrl> opened;
    QList<int> listenerStatuses;

    bool open(const QUrl& url) override
    {
        opened << url;
        if (!opens)
            return false;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* authorize = m_network.get(request);
        QObject::connect(authorize, &QNetworkReply::finished, authorize, [this, authorize] {
            authorize->deleteLater();
            QUrl redirect(QString::fromUtf8(authorize->rawHeader("Location")));
            if (alterRedirect)
                redirect = alterRedirect(redirect);
            if (!redirect.isValid())
                return;
            QNetworkReply* callback = m_network.get(QNetworkRequest(redirect));
            QObject::connect(callback, &QNetworkReply::finished, callback, [this, callback] {
                listenerStatuses << callback->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                callback->deleteLater();
            });
        });
        return true;
    }

private:
    QNetworkAccessManager m_network;
};

// Google's authorize and token endpoints. The consent grants the scopes the authorize request
// asks for, less those the user leaves unticked (`withheldScopes`), and with
// "include_granted_scopes" those granted before; the token answers report that grant in
// "scope", hand out a refresh token with each code and take it back for new access tokens.
struct GoogleEndpoints {
    LoopbackHttpServer server;
    QString code = QStringLiteral("code-4/0A");
    std::optional<LoopbackHttpResponse> tokenAnswer;
    QUrlQuery authorizeQuery;
    // The scopes granted so far, in Google's order of the answer.
    QStringList granted;
    QStringList withheldScopes;
    QString refreshToken = QStringLiteral("1//refresh-token-a");
    // Refresh requests answer 400 invalid_grant, as for a grant the user revoked.
    bool refreshRevoked = false;
    int accessTokensIssued = 0;
    QByteArray idToken = "eyJ.google-id.token";

    GoogleEndpoints()
    {
        server.route("/o/oauth2/v2/auth", [this](const LoopbackHttpRequest& request) {
            authorizeQuery = QUrlQuery(QString::fromUtf8(request.query));
            const QStringList asked = authorizeQuery.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded)
                                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QStringList now = authorizeQuery.queryItemValue(QStringLiteral("include_granted_scopes")) == QLatin1String("true")
                ? granted
                : QStringList {};
            for (const QString& scope : asked)
                if (!now.contains(scope) && !withheldScopes.contains(scope))
                    now << scope;
            granted = now;
            QUrl redirect(authorizeQuery.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            redirect.setQuery(QUrlQuery { { QStringLiteral("code"), code },
                { QStringLiteral("state"), authorizeQuery.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) },
                { QStringLiteral("scope"), granted.join(QLatin1Char(' ')) } });
            LoopbackHttpResponse response;
            response.status = 302;
            response.headers = { { "Location", redirect.toEncoded() } };
            return response;
        });
        server.route("POST", "/token", [this](const LoopbackHttpRequest& request) {
            if (tokenAnswer)
                return *tokenAnswer;
            const QUrlQuery form = formOf(request.body);
            const bool refreshing = form.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("refresh_token");
            if (refreshing
                && (refreshRevoked || form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded) != refreshToken))
                return LoopbackHttpResponse::json(
                    400, R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})");
            ++accessTokensIssued;
            const QByteArray accessToken = accessTokensIssued == 1
                ? QByteArray("ya29.access+token")
                : "ya29.access+token-" + QByteArray::number(accessTokensIssued);
            QByteArray answer = R"({"access_token":")" + accessToken + R"(","expires_in":3599,"scope":")" + granted.join(QLatin1Char(' ')).toUtf8()
                + R"(","token_type":"Bearer","id_token":")" + idToken + '"';
            if (!refreshing)
                answer += R"(,"refresh_token":")" + refreshToken.toUtf8() + '"';
            return LoopbackHttpResponse::json(200, answer + '}');
        });
    }

    OAuthGoogleSignInClient::Endpoints endpoints() const
    {
        return { server.url(QStringLiteral("/o/oauth2/v2/auth")), server.url(QStringLiteral("/token")) };
    }

    std::optional<LoopbackHttpRequest> tokenRequest() const
    {
        for (const auto& request : server.requests())
            if (request.path == "/token")
                return request;
        return std::nullopt;
    }
    int authorizeCount() const
    {
        int count = 0;
        for (const auto& request : server.requests())
            count += request.path == "/o/oauth2/v2/auth" ? 1 : 0;
        return count;
    }
};

} // namespace venkal::testing
