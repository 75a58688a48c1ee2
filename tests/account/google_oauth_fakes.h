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

struct GoogleEndpoints {
    LoopbackHttpServer server;
    QString code = QStringLiteral("code-4/0A");
    std::optional<LoopbackHttpResponse> tokenAnswer;
    QUrlQuery authorizeQuery;

    GoogleEndpoints()
    {
        server.route("/o/oauth2/v2/auth", [this](const LoopbackHttpRequest& request) {
            authorizeQuery = QUrlQuery(QString::fromUtf8(request.query));
            QUrl redirect(authorizeQuery.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            redirect.setQuery(QUrlQuery { { QStringLiteral("code"), code },
                { QStringLiteral("state"), authorizeQuery.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) },
                { QStringLiteral("scope"), QStringLiteral("email profile openid") } });
            LoopbackHttpResponse response;
            response.status = 302;
            response.headers = { { "Location", redirect.toEncoded() } };
            return response;
        });
        server.route("POST", "/token", [this](const LoopbackHttpRequest&) {
            if (tokenAnswer)
                return *tokenAnswer;
            return LoopbackHttpResponse::json(200,
                R"({"access_token":"ya29.access+token","expires_in":3599,"scope":"openid email profile",)"
                R"("token_type":"Bearer","id_token":"eyJ.google-id.token"})");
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
};

} // namespace venkal::testing
