// Provider sign-in over the identity service's REST interface: the provider's tokens become the
// REST fallback session when the identity client cannot keep a session itself.

#include "account/signin/firebase_auth_service.h"
#include "account/signin/identity_response_reader.h"

#include "account/backend/exchange/backend_request_address.h"
#include "platform/system/process/info_dictionary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

namespace venkal {

namespace {

using Error = IdentityOperationError;

struct IdentityProviderSignInResponse {
    QString localId;
    std::optional<QString> email;
    std::optional<QString> displayName;
    QString idToken;
    QString refreshToken;
    QString expiresIn;
};

Result<IdentityProviderSignInResponse, IdentityOperationError> decodeIdentityProviderSignInResponse(
    const QByteArray& body)
{
    const auto parsed = IdentityResponseReader::parse(body);
    if (!parsed)
        return Unexpected { parsed.error() };
    const IdentityResponseReader& json = *parsed;
    IdentityProviderSignInResponse response;
    if (!json.required("localId", response.localId) || !json.required("idToken", response.idToken)
        || !json.required("refreshToken", response.refreshToken) || !json.required("expiresIn", response.expiresIn)
        || !json.optional("email", response.email) || !json.optional("displayName", response.displayName))
        return Unexpected { IdentityResponseReader::fieldError() };
    return response;
}

// Names and values encoded like a form body: everything outside the unreserved characters is
// escaped, so a "+" or "&" in a token cannot change what the server reads.
QString formEncoded(const QList<QPair<QString, QString>>& items)
{
    QStringList pairs;
    for (const auto& [name, value] : items)
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join(QLatin1Char('&'));
}

} // namespace

QCoro::Task<std::optional<QString>> FirebaseAuthService::currentAnonymousUpgradeToken(
    Self self, CancellationToken cancel)
{
    const auto clientUser = self->m_identityBoundary.currentUser();
    const bool fallbackGuest = !clientUser && self->m_fallbackSession && self->m_fallbackSession->isAnonymous;
    if (fallbackGuest && !firebaseTrimmedNonEmpty(self->m_fallbackIDToken))
        co_return std::nullopt;
    if ((clientUser && clientUser->isAnonymous) || fallbackGuest) {
        // The client's guest gets a fresh token; the REST guest its stored one, renewed first
        // when it is due, since the service refuses an expired upgrade token.
        auto fetching = self->currentIDToken(!fallbackGuest, cancel);
        const TokenResult token = co_await fetching;
        if (!token.hasValue())
            co_return std::nullopt;
        std::optional<QString> trimmed = firebaseTrimmedNonEmpty(token.value());
        co_return trimmed;
    }
    co_return std::nullopt;
}

QCoro::Task<FirebaseAuthService::UserResult> FirebaseAuthService::signInWithIdentityProviderViaREST(Self self,
    QUuid generation, QString providerID, std::optional<QString> anonymousIDToken, PostBodyItems postBodyItems,
    CancellationToken cancel)
{
    if (!self || cancel.isCancelled() || self->m_sessionGeneration != generation)
        co_return Unexpected { Error::cancelled() };
    const auto key = self->firebaseAPIKey();
    if (!key)
        co_return Unexpected { key.error() };
    const QUrl url = self->restAddress(
        self->m_transport.identityToolkitBase, QStringLiteral("/v1/accounts:signInWithIdp"), key.value());
    if (!url.isValid())
        co_return Unexpected { Error::service(
            FirebaseAuthServiceError::withDetail(FirebaseAuthServiceError::Kind::firebaseCredentialExchangeFailed,
                QStringLiteral("Failed to build Firebase identity provider sign-in URL."))) };

    PostBodyItems form { { QStringLiteral("providerId"), providerID } };
    form.append(postBodyItems);
    const QString host = InfoDictionary::main().bundleIdentifier().value_or(defaultRequestURIHost());
    QJsonObject json { { QStringLiteral("requestUri"), QStringLiteral("https://%1/auth").arg(host) },
        { QStringLiteral("returnSecureToken"), true }, { QStringLiteral("returnIdpCredential"), true },
        { QStringLiteral("postBody"), formEncoded(form) } };
    if (const auto upgrade = firebaseTrimmedNonEmpty(anonymousIDToken)) {
        json.insert(QStringLiteral("idToken"), *upgrade);
        json.insert(QStringLiteral("autoCreate"), false);
    }
    const QNetworkRequest request = restRequest(url, QStringLiteral("application/json"));
    const QByteArray body = QJsonDocument(json).toJson(QJsonDocument::Compact);

    auto sending = send(self->m_network, request, body, cancel);
    const auto sent = co_await sending;
    if (!self)
        co_return Unexpected { Error::cancelled() };
    if (!sent)
        co_return Unexpected { sent.error() };
    if (!sent->succeeded()) {
        co_return Unexpected { Error::service(
            FirebaseAuthServiceError::withDetail(FirebaseAuthServiceError::Kind::firebaseCredentialExchangeFailed,
                QStringLiteral("Firebase identity provider sign-in failed (HTTP %1). %2")
                    .arg(sent->status)
                    .arg(sent->failureText()))) };
    }
    if (cancel.isCancelled() || self->m_sessionGeneration != generation)
        co_return Unexpected { Error::cancelled() };
    const auto decoded = decodeIdentityProviderSignInResponse(sent->body);
    if (!decoded)
        co_return Unexpected { decoded.error() };
    const qint64 lifetime = tokenLifetimeSeconds(decoded->expiresIn);

    // From here on the account lives only as the REST fallback session; nothing below suspends.
    (void)self->m_identityBoundary.signOut();
    FirebaseAuthenticatedUser account { decoded->localId, decoded->email, decoded->displayName, false };
    self->m_fallbackSession = account;
    self->m_tokenRequests.reset();
    self->m_tokenRequests.bind(account.uid);
    self->m_fallbackIDToken = decoded->idToken;
    self->m_fallbackRefreshToken = decoded->refreshToken;
    self->m_fallbackTokenExpiresAt = self->now().addSecs(lifetime);
    self->persistFallbackSession();
    if (self->m_unresolvedAnonymousRequests.isEmpty())
        self->publishSessionChange(account);
    co_return account;
}

} // namespace venkal
