// ID tokens of the current account and the refresh of the REST fallback session's token.

#include "account/signin/firebase_auth_service.h"
#include "account/signin/account_log.h"
#include "account/signin/identity_response_reader.h"
#include "platform/system/network/capped_reply_body.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include <limits>

namespace venkal {

namespace {

using Error = IdentityOperationError;

struct SecureTokenRefreshResponse {
    QString idToken;
    std::optional<QString> refreshToken;
    QString expiresIn;
    std::optional<QString> userId;
};

// The secure-token reply: required strings must be strings, optional ones strings or null.
Result<SecureTokenRefreshResponse, IdentityOperationError> decodeRefreshResponse(const QByteArray& body)
{
    const auto parsed = IdentityResponseReader::parse(body);
    if (!parsed)
        return Unexpected { parsed.error() };
    const IdentityResponseReader& json = *parsed;
    SecureTokenRefreshResponse response;
    if (!json.required("id_token", response.idToken) || !json.required("expires_in", response.expiresIn)
        || !json.optional("refresh_token", response.refreshToken) || !json.optional("user_id", response.userId))
        return Unexpected { IdentityResponseReader::fieldError() };
    return response;
}

// Refusals of a refresh token that no retry can heal: the account is gone or barred, or the
// token itself is dead. Anything else (quota, a server fault) may pass.
bool isPermanentRefusal(int status, const QString& code)
{
    static const QStringList permanent { QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("USER_NOT_FOUND"),
        QStringLiteral("USER_DISABLED"), QStringLiteral("TOKEN_EXPIRED") };
    return status >= 400 && status <= 499 && permanent.contains(code);
}

int urlCode(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return Error::urlCannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
        return Error::urlCannotFindHost;
    case QNetworkReply::RemoteHostClosedError:
        return Error::urlNetworkConnectionLost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return Error::urlTimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return Error::urlSecureConnectionFailed;
    default:
        return Error::urlUnknown;
    }
}

}  // namespace

qint64 FirebaseAuthService::tokenLifetimeSeconds(const QString& text)
{
    int start = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        start = 1;
    }
    if (start >= text.size())
        return defaultTokenLifetimeSeconds;
    // Accumulated towards the negative side, which holds one value more than the positive.
    qint64 value = 0;
    for (int i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return defaultTokenLifetimeSeconds;
        const int digit = c.unicode() - '0';
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return defaultTokenLifetimeSeconds;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min())
            return defaultTokenLifetimeSeconds;
        return -value;
    }
    return value;
}

QUrl FirebaseAuthService::restAddress(const QUrl& base, const QString& path, const QString& apiKey) const
{
    if (!base.isValid() || base.scheme().isEmpty() || base.host().isEmpty())
        return {};
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    // The key travels percent-encoded: a key with reserved characters must not change the query.
    url.setQuery(QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(apiKey)), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QNetworkRequest FirebaseAuthService::restRequest(const QUrl& address, const QString& contentType)
{
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A followed redirect would replay the key in the address and the token in the body to
    // wherever the answer points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(restRequestTimeout.count()));
    return request;
}

QCoro::Task<Result<FirebaseAuthService::HttpReply, IdentityOperationError>> FirebaseAuthService::send(
    QPointer<QNetworkAccessManager> network, QNetworkRequest request, QByteArray body, CancellationToken cancellation)
{
    if (!network)
        co_return Unexpected { Error::cancelled() };
    if (cancellation.isCancelled())
        co_return Unexpected { Error::cancelled() };
    QPointer<QNetworkReply> reply = network->post(request, body);
    CappedReplyBody received(reply.data(), maximumRestReplyBytes);

    // Ends with true when the reply finished; with false when the caller gave up or the
    // reply went away with its network manager.
    auto done = SuspendedCaller<bool>::make();
    QObject::connect(reply.data(), &QNetworkReply::finished, reply.data(), [done] { done->resume(true); });
    QObject::connect(reply.data(), &QObject::destroyed, [done] { done->resume(false); });
    auto registration = cancellation.onCancel([done, reply] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, reply] {
                done->resume(false);
                if (reply)
                    reply->abort();
            },
            Qt::QueuedConnection);
    });
    auto waiting = done->wait();
    const bool finished = co_await waiting;
    registration.reset();
    if (!reply)
        co_return Unexpected { Error::cancelled() };
    reply->deleteLater();
    if (!finished) {
        reply->disconnect();
        reply->abort();
        co_return Unexpected { Error::cancelled() };
    }

    if (!received.finish())
        co_return Unexpected { Error::url(Error::urlBadServerResponse,
            QStringLiteral("The identity service's answer exceeded %1 bytes.").arg(maximumRestReplyBytes)) };
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && reply->error() != QNetworkReply::OperationCanceledError)
        co_return HttpReply { status.toInt(), received.take() };
    if (cancellation.isCancelled())
        co_return Unexpected { Error::cancelled() };
    co_return Unexpected { Error::url(urlCode(reply->error()), reply->errorString()) };
}

bool FirebaseAuthService::shouldRefreshFallbackToken() const
{
    if (!m_fallbackTokenExpiresAt)
        return true;
    return now() >= m_fallbackTokenExpiresAt->addSecs(-refreshMarginSeconds);
}

QCoro::Task<FirebaseAuthService::TokenResult> FirebaseAuthService::currentIDToken(
    bool forceRefresh, CancellationToken cancellation)
{
    auto restored = untilPersistedSessionRestored();
    co_await std::move(restored);
    if (!m_availability.isConfigured())
        co_return Unexpected { Error::service(FirebaseAuthServiceError::unavailable(m_availability)) };
    auto account = currentUser();
    if (!account && m_anonymousFlight) {
        // A guest session on its way (the renewal of a refused one): its token is the answer.
        auto joining = signInAnonymouslyIfNeeded(cancellation);
        (void)co_await std::move(joining);
        account = currentUser();
    }
    if (!account)
        co_return Unexpected { Error::service(FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::notSignedIn)) };
    m_tokenRequests.bind(account->uid);

    const Self self(this);
    const QString uid = account->uid;
    // The choice is made on the client's own user, not on the account: a guest of the
    // client that is not trusted yet still has its tokens fetched by the client.
    if (m_identityBoundary.currentUser()) {
        auto fetch = m_identityBoundary.fetchIDToken;
        FirebaseTokenRequestCoordinator::Operation operation = [self, fetch, uid](bool force, CancellationToken cancel) {
            return clientTokenOperation(self, fetch, uid, force, std::move(cancel));
        };
        auto request = m_tokenRequests.request(forceRefresh, std::move(operation), std::move(cancellation));
        TokenResult token = co_await request;
        co_return token;
    }
    // A due fallback token makes the request a forced one, so concurrent requests share
    // one refresh.
    FirebaseTokenRequestCoordinator::Operation operation = [self, uid](bool force, CancellationToken cancel) {
        return fallbackTokenOperation(self, uid, force, std::move(cancel));
    };
    auto request = m_tokenRequests.request(
        forceRefresh || shouldRefreshFallbackToken(), std::move(operation), std::move(cancellation));
    TokenResult token = co_await request;
    co_return token;
}

QCoro::Task<FirebaseAuthService::TokenResult> FirebaseAuthService::clientTokenOperation(
    Self self, std::function<QCoro::Task<TokenResult>(bool)> fetch, QString uid, bool force, CancellationToken cancel)
{
    auto fetching = fetch(force);
    TokenResult token = co_await fetching;
    if (!token.hasValue())
        co_return token;
    if (token.value().isEmpty())
        co_return Unexpected { Error::service(FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::missingGoogleToken)) };
    if (cancel.isCancelled() || !self)
        co_return Unexpected { Error::cancelled() };
    const auto account = self->currentUser();
    if (!account || account->uid != uid)
        co_return Unexpected { Error::cancelled() };
    co_return token;
}

QCoro::Task<FirebaseAuthService::TokenResult> FirebaseAuthService::fallbackTokenOperation(
    Self self, QString uid, bool force, CancellationToken cancel)
{
    if (!self)
        co_return Unexpected { Error::cancelled() };
    const auto account = self->currentUser();
    if (!account || account->uid != uid)
        co_return Unexpected { Error::cancelled() };
    if (force || self->shouldRefreshFallbackToken())
    {
        auto refresh = refreshFallbackToken(self, uid, std::move(cancel));
        TokenResult refreshed = co_await refresh;
        co_return refreshed;
    }
    if (self->m_fallbackIDToken && !self->m_fallbackIDToken->isEmpty()) {
        // A copy: returning the member itself would move it out of the session.
        QString stored = *self->m_fallbackIDToken;
        co_return stored;
    }
    co_return Unexpected { Error::service(FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::notSignedIn)) };
}

QCoro::Task<FirebaseAuthService::TokenResult> FirebaseAuthService::refreshFallbackToken(
    Self self, QString uid, CancellationToken cancel)
{
    // One refresh at a time: a service that rotates refresh tokens retires the one presented
    // once its successor is used, so a second refresh must present the successor only after the
    // keyring holds it.
    while (self && self->m_fallbackRefreshing) {
        auto settled = qCoro(self.data(), &FirebaseAuthService::fallbackRefreshSettled);
        co_await std::move(settled);
    }
    if (!self || cancel.isCancelled())
        co_return Unexpected { Error::cancelled() };
    self->m_fallbackRefreshing = true;
    const auto settle = qScopeGuard([self] {
        if (self) {
            self->m_fallbackRefreshing = false;
            emit self->fallbackRefreshSettled();
        }
    });
    if (!self->m_fallbackRefreshToken || self->m_fallbackRefreshToken->isEmpty())
        co_return Unexpected { Error::service(FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::notSignedIn)) };
    const auto key = self->firebaseAPIKey();
    if (!key)
        co_return Unexpected { key.error() };

    const QUrl url = self->restAddress(self->m_transport.secureTokenBase, QStringLiteral("/v1/token"), key.value());
    if (!url.isValid())
        co_return Unexpected { Error::anonymousSignInFailed(QStringLiteral("Failed to build Firebase token refresh URL.")) };
    const QNetworkRequest request = restRequest(url, QStringLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = QByteArrayLiteral("grant_type=refresh_token&refresh_token=")
        + QUrl::toPercentEncoding(*self->m_fallbackRefreshToken);

    auto sending = send(self->m_network, request, body, cancel);
    const auto sent = co_await sending;
    if (!sent)
        co_return Unexpected { sent.error() };
    if (!sent->succeeded()) {
        const QString code = IdentityResponseReader::errorCode(sent->body);
        qCWarning(lcAccount).noquote() << QStringLiteral("token refresh refused: HTTP %1 %2").arg(sent->status).arg(code);
        if (self && isPermanentRefusal(sent->status, code))
            self->endRefusedFallbackSession(uid, code);
        co_return Unexpected { Error::anonymousSignInFailed(QStringLiteral("Firebase token refresh failed (HTTP %1). %2")
                                                    .arg(sent->status)
                                                    .arg(sent->failureText())) };
    }
    auto decoded = decodeRefreshResponse(sent->body);
    if (!decoded)
        co_return Unexpected { decoded.error() };

    // Only a reply for the account that is still current may be stored.
    if (cancel.isCancelled() || !self)
        co_return Unexpected { Error::cancelled() };
    const auto account = self->currentUser();
    if (!account || account->uid != uid || self->m_identityBoundary.currentUser())
        co_return Unexpected { Error::cancelled() };
    if (decoded->userId && *decoded->userId != uid)
        co_return Unexpected { Error::cancelled() };
    if (self->m_tokenRequests.rejectedTokens().contains(decoded->idToken))
        co_return Unexpected { Error::userAuthenticationRequired() };

    // The pair is in the keyring before its ID token goes out: a kill after the token is used
    // and before the keyring holds its refresh token would leave a retired one stored. Requests
    // that need no new token take the pair from memory meanwhile, however slow the keyring.
    auto storing = self->applyRefreshedFallbackPayload(decoded->idToken, decoded->refreshToken, decoded->expiresIn);
    const QString idToken = decoded->idToken;
    co_await std::move(storing);
    co_return idToken;
}

void FirebaseAuthService::endRefusedFallbackSession(const QString& uid, const QString& code)
{
    // Only the session whose token was refused, and only while it is the current form: a
    // sign-in or sign-out that came first has already replaced it.
    const auto account = currentUser();
    if (!account || account->uid != uid || !m_fallbackSession || m_fallbackSession->uid != uid
        || m_identityBoundary.currentUser())
        return;
    const FirebaseAuthenticatedUser ended = *account;
    qCWarning(lcAccount).noquote()
        << QStringLiteral("stored session refused (%1): %2").arg(code, ended.isAnonymous ? QStringLiteral("renewing the guest session") : QStringLiteral("signed out"));
    emit refusedSessionEnding(ended);
    // As a sign-out: waiting requests end, a guest in preparation is dropped, nothing of the
    // session stays stored, and the next request for a token starts from nobody.
    retireAnonymousPreparation();
    m_tokenRequests.reset();
    if (m_googleSignOut)
        m_googleSignOut();
    // A guest has nothing to sign in again with: a new guest session takes its place at once,
    // and the subscriber hears of it with no moment of nobody in between, so that what the
    // person was doing can go on under it.
    const bool renews = ended.isAnonymous && m_availability.isConfigured();
    clearFallbackSession(!renews);
    if (renews)
        renewRefusedGuestSession(Self(this));
    emit refusedSessionEnded(ended);
}

QCoro::Task<void> FirebaseAuthService::renewRefusedGuestSession(Self self)
{
    auto signIn = self->signInAnonymouslyIfNeeded();
    const UserResult renewed = co_await signIn;
    if (!self || renewed)
        co_return;
    // No new session to be had now: the subscriber learns that nobody is signed in, and the
    // next request for a token tries again.
    qCWarning(lcAccount).noquote() << QStringLiteral("guest session renewal failed: %1 %2")
                                          .arg(renewed.error().domain())
                                          .arg(renewed.error().code());
    self->publishSessionChange(self->currentUser());
}

QCoro::Task<> FirebaseAuthService::applyRefreshedFallbackPayload(
    const QString& idToken, const std::optional<QString>& refreshToken, const QString& expiresIn)
{
    m_fallbackIDToken = idToken;
    if (refreshToken && !refreshToken->isEmpty())
        m_fallbackRefreshToken = *refreshToken;
    m_fallbackTokenExpiresAt = now().addSecs(tokenLifetimeSeconds(expiresIn));
    return persistFallbackSession();
}

}  // namespace venkal
