#include "account/signin/oauth_google_sign_in_client.h"

#include "account/google_oauth_endpoints.h"
#include "account/admission/broker/suspended_caller.h"
#include "account/signin/browser_sign_in_functions.h"
#include "platform/linux/loadable_module.h"
#include "platform/system/files/secret_store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <QCoroNetworkReply>

// Where this build made the module (cmake gives it to this file alone).
#ifndef VENKAL_BROWSER_SIGN_IN_BUILD_PATH
#define VENKAL_BROWSER_SIGN_IN_BUILD_PATH nullptr
#endif

namespace venkal {

namespace {

using Error = IdentityOperationError;

GoogleSignInError failure(const QString& description)
{
    return GoogleSignInError::failed(Error::url(Error::urlBadServerResponse, description));
}

bool sameEndpoint(const QUrl& a, const QUrl& b)
{
    return a.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// One sign-in: the browser round trip and the token exchange, owned by a context object that
// goes away with every connection once the sign-in has reported.
struct Attempt {
    std::shared_ptr<SuspendedCaller<GoogleSignInClient::Outcome>> done
        = SuspendedCaller<GoogleSignInClient::Outcome>::make();
    QPointer<QObject> context;
    QPointer<BrowserAuthorization> flow;
    bool callbackAccepted = false;
    // What Google's token answer itself says, read before the flow takes the answer.
    std::optional<QStringList> grantedScopes;
    QString refreshToken;
    std::optional<qint64> expiresIn;

    void finish(GoogleSignInClient::Outcome outcome)
    {
        if (done->isDelivered())
            return;
        if (flow)
            flow->closeListener();
        if (context)
            context->deleteLater();
        done->resume(std::move(outcome));
    }
};

std::optional<QStringList> scopesOf(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::shared_ptr<OAuthGoogleSignInClient>& sharedClient()
{
    static std::shared_ptr<OAuthGoogleSignInClient> client;
    return client;
}

} // namespace

std::shared_ptr<OAuthGoogleSignInClient> OAuthGoogleSignInClient::shared()
{
    auto& client = sharedClient();
    if (!client)
        client = std::make_shared<OAuthGoogleSignInClient>(
            standardEndpoints(), UrlOpener::system(), nullptr, nullptr, SecretStore::system());
    return client;
}

void OAuthGoogleSignInClient::setSharedForTesting(std::shared_ptr<OAuthGoogleSignInClient> client)
{
    sharedClient() = std::move(client);
}

QStringList OAuthGoogleSignInClient::basicScopes()
{
    return { QStringLiteral("openid"), QStringLiteral("email"), QStringLiteral("profile") };
}

std::optional<QString> OAuthGoogleSignInClient::emailOfIDToken(const QString& idToken)
{
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray payload = QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding);
    const QJsonValue email = QJsonDocument::fromJson(payload).object().value(QStringLiteral("email"));
    if (!email.isString() || email.toString().isEmpty())
        return std::nullopt;
    return email.toString();
}

OAuthGoogleSignInClient::Endpoints OAuthGoogleSignInClient::standardEndpoints()
{
    return { QUrl(QStringLiteral(VENKAL_GOOGLE_AUTHORIZATION_URL)), QUrl(QStringLiteral(VENKAL_GOOGLE_TOKEN_URL)) };
}

OAuthGoogleSignInClient::OAuthGoogleSignInClient(Endpoints endpoints, std::shared_ptr<UrlOpener> browser,
    QNetworkAccessManager* network, QObject* parent, std::shared_ptr<SecretStore> secrets)
    : QObject(parent),
      m_endpoints(std::move(endpoints)),
      m_browser(browser ? std::move(browser) : UrlOpener::system()),
      m_network(network ? network : new QNetworkAccessManager(this)),
      m_secrets(std::move(secrets))
{ }

OAuthGoogleSignInClient::~OAuthGoogleSignInClient() = default;

void OAuthGoogleSignInClient::configure(Configuration configuration)
{
    m_configuration = std::move(configuration);
}

QString OAuthGoogleSignInClient::finishedPageText()
{
    return QStringLiteral("Google sign-in is finished. You can close this window and return to the application.");
}

QString OAuthGoogleSignInClient::newCodeVerifier()
{
    // 64 characters of the unreserved set, 6 bits of the system's secure random source each.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString verifier;
    verifier.reserve(64);
    for (int i = 0; i < 64; ++i)
        verifier.append(QLatin1Char(alphabet[QRandomGenerator::system()->generate() & 63u]));
    return verifier;
}

QString OAuthGoogleSignInClient::codeChallenge(const QString& verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<GoogleSignInClient::Outcome> OAuthGoogleSignInClient::signIn(CancellationToken cancellation)
{
    auto signingIn = browserSignIn(basicScopes(), false, false, std::move(cancellation));
    co_return co_await std::move(signingIn);
}

QCoro::Task<GoogleAuthorizationClient::UserOutcome> OAuthGoogleSignInClient::signIn(
    QStringList additionalScopes, CancellationToken cancellation)
{
    QStringList scopes = basicScopes();
    for (const QString& scope : additionalScopes)
        if (!scopes.contains(scope))
            scopes << scope;
    auto signingIn = browserSignIn(scopes, false, true, std::move(cancellation));
    const Outcome outcome = co_await std::move(signingIn);
    if (!outcome)
        co_return Unexpected { outcome.error() };
    co_return outcome.value().user;
}

QCoro::Task<GoogleAuthorizationClient::UserOutcome> OAuthGoogleSignInClient::addScopes(
    QStringList scopes, CancellationToken cancellation)
{
    QStringList asked = basicScopes();
    for (const QString& scope : scopes)
        if (!asked.contains(scope))
            asked << scope;
    auto consenting = browserSignIn(asked, true, true, std::move(cancellation));
    const Outcome outcome = co_await std::move(consenting);
    if (!outcome)
        co_return Unexpected { outcome.error() };
    co_return outcome.value().user;
}

void OAuthGoogleSignInClient::signOut()
{
    ++m_generation;
    m_current.reset();
    m_accessTokenExpiry = {};
    m_refreshToken.clear();
    if (m_secrets) {
        // Nothing waits for the store: a removal that fails leaves a grant Google still holds
        // and the next restore may use, no worse than before the sign-out was asked for.
        [](std::shared_ptr<SecretStore> store) -> QCoro::Task<> {
            auto removing = store->remove(refreshTokenService(), refreshTokenAccount());
            (void)co_await std::move(removing);
        }(m_secrets);
    }
}

void OAuthGoogleSignInClient::keepRefreshToken(const QString& refreshToken)
{
    if (refreshToken.isEmpty())
        return;
    m_refreshToken = refreshToken;
    if (!m_secrets)
        return;
    [](std::shared_ptr<SecretStore> store, QByteArray secret) -> QCoro::Task<> {
        auto writing = store->write(refreshTokenService(), refreshTokenAccount(), secret, QStringLiteral("Venkal: Google sign-in"));
        (void)co_await std::move(writing);
    }(m_secrets, refreshToken.toUtf8());
}

QCoro::Task<std::optional<QString>> OAuthGoogleSignInClient::storedRefreshToken()
{
    if (!m_refreshToken.isEmpty())
        co_return std::optional<QString>(m_refreshToken);
    if (!m_secrets)
        co_return std::nullopt;
    QPointer<OAuthGoogleSignInClient> self(this);
    auto reading = m_secrets->read(refreshTokenService(), refreshTokenAccount());
    const SecretStore::ReadResult stored = co_await std::move(reading);
    if (!self || !stored || !stored.value() || stored.value()->isEmpty())
        co_return std::nullopt;
    co_return QString::fromUtf8(*stored.value());
}

QCoro::Task<GoogleAuthorizationClient::UserOutcome> OAuthGoogleSignInClient::restorePreviousSignIn()
{
    QPointer<OAuthGoogleSignInClient> self(this);
    auto reading = storedRefreshToken();
    const std::optional<QString> refreshToken = co_await std::move(reading);
    if (!self)
        co_return Unexpected { GoogleSignInError::failed(IdentityOperationError::cancelled()) };
    if (!refreshToken)
        co_return Unexpected { GoogleSignInError::failed(IdentityOperationError::identityClient(
            QStringLiteral("com.google.GIDSignIn"), -4, QStringLiteral("No previous Google sign-in is stored."))) };
    auto refreshing = refresh(*refreshToken);
    co_return co_await std::move(refreshing);
}

QCoro::Task<GoogleAuthorizationClient::UserOutcome> OAuthGoogleSignInClient::refreshTokensIfNeeded()
{
    // A token with more than a minute left serves as it is.
    if (m_current && m_accessTokenExpiry.isValid()
        && QDateTime::currentDateTimeUtc().secsTo(m_accessTokenExpiry) > 60)
        co_return UserOutcome(m_current);
    QPointer<OAuthGoogleSignInClient> self(this);
    auto reading = storedRefreshToken();
    const std::optional<QString> refreshToken = co_await std::move(reading);
    if (!self)
        co_return Unexpected { GoogleSignInError::failed(IdentityOperationError::cancelled()) };
    if (!refreshToken) {
        if (m_current && !m_accessTokenExpiry.isValid())
            co_return UserOutcome(m_current);
        co_return Unexpected { failure(QStringLiteral("The Google sign-in has expired and cannot be refreshed.")) };
    }
    auto refreshing = refresh(*refreshToken);
    co_return co_await std::move(refreshing);
}

QCoro::Task<GoogleAuthorizationClient::UserOutcome> OAuthGoogleSignInClient::refresh(QString refreshToken)
{
    if (m_configuration.clientID.isEmpty() || !m_network)
        co_return Unexpected { failure(QStringLiteral("Google sign-in is not configured.")) };
    QPointer<OAuthGoogleSignInClient> self(this);
    const quint64 generation = m_generation;
    QNetworkRequest request(m_endpoints.token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(10000);
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), QString::fromLatin1(QUrl::toPercentEncoding(refreshToken)));
    form.addQueryItem(QStringLiteral("client_id"), QString::fromLatin1(QUrl::toPercentEncoding(m_configuration.clientID)));
    std::unique_ptr<QNetworkReply> reply(m_network->post(request, form.toString(QUrl::FullyEncoded).toLatin1()));
    co_await reply.get();
    if (!self || generation != m_generation)
        co_return Unexpected { GoogleSignInError::failed(IdentityOperationError::cancelled()) };
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->read(256 * 1024);
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    if (status == 0)
        co_return Unexpected { failure(QStringLiteral("Google's token endpoint could not be reached.")) };
    if (status < 200 || status > 299) {
        const QString error = answer.value(QStringLiteral("error")).toString();
        // A grant Google no longer honours is gone for good: the next authorization signs in anew.
        if (error == QLatin1String("invalid_grant")) {
            m_refreshToken.clear();
            m_current.reset();
            if (m_secrets) {
                [](std::shared_ptr<SecretStore> store) -> QCoro::Task<> {
                    auto removing = store->remove(refreshTokenService(), refreshTokenAccount());
                    (void)co_await std::move(removing);
                }(m_secrets);
            }
        }
        co_return Unexpected { failure(
            QStringLiteral("Google's token endpoint refused the refresh (HTTP %1). %2").arg(status).arg(error).trimmed()) };
    }
    const QString accessToken = answer.value(QStringLiteral("access_token")).toString();
    if (accessToken.isEmpty())
        co_return Unexpected { failure(QStringLiteral("Google's token answer carries no usable token.")) };
    User user = m_current.value_or(User {});
    user.accessToken = accessToken;
    if (const auto scopes = scopesOf(answer.value(QStringLiteral("scope"))))
        user.grantedScopes = scopes;
    const QJsonValue idToken = answer.value(QStringLiteral("id_token"));
    if (idToken.isString()) {
        user.idToken = idToken.toString();
        if (const auto email = emailOfIDToken(idToken.toString()))
            user.email = email;
    }
    const QJsonValue expiresIn = answer.value(QStringLiteral("expires_in"));
    m_accessTokenExpiry = expiresIn.isDouble() ? QDateTime::currentDateTimeUtc().addSecs(qint64(expiresIn.toDouble()))
                                               : QDateTime();
    keepRefreshToken(answer.value(QStringLiteral("refresh_token")).toString());
    if (m_refreshToken.isEmpty())
        m_refreshToken = refreshToken;
    m_current = user;
    co_return std::optional(user);
}

QCoro::Task<GoogleSignInClient::Outcome> OAuthGoogleSignInClient::browserSignIn(
    QStringList scopes, bool includeGrantedScopes, bool askConsent, CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return Unexpected { GoogleSignInError::cancelledByUser() };
    if (m_configuration.clientID.isEmpty() || !m_network)
        co_return Unexpected { failure(QStringLiteral("Google sign-in is not configured.")) };

    // The listener and the flow are the module's, opened with the first browser sign-in.
    const LateLoadedLibrary<BrowserSignInFunctions>& module = loadableModule<BrowserSignInFunctions>(VENKAL_BROWSER_SIGN_IN_BUILD_PATH);
    if (!module.functions)
        co_return Unexpected { failure(QStringLiteral("Google sign-in through the browser is unavailable: %1").arg(module.error)) };

    auto attempt = std::make_shared<Attempt>();
    auto* context = new QObject(this);
    attempt->context = context;

    const QString verifier = newCodeVerifier();
    const QString challenge = codeChallenge(verifier);
    const std::weak_ptr<UrlOpener> browser = m_browser;
    BrowserAuthorization::Request request;
    request.clientID = m_configuration.clientID;
    request.authorizationUrl = m_endpoints.authorization;
    request.tokenUrl = m_endpoints.token;
    request.network = m_network.data();
    request.scope = scopes.join(QLatin1Char(' '));
    request.callbackText = finishedPageText();
    request.modifyParameters = [verifier, challenge, includeGrantedScopes, askConsent](
                                   BrowserAuthorization::Stage stage, QMultiMap<QString, QVariant>* parameters) {
        if (stage == BrowserAuthorization::Stage::requestingAuthorization) {
            parameters->insert(QStringLiteral("code_challenge"), challenge);
            parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            // A refresh token, so a later run can restore the sign-in without the browser.
            parameters->insert(QStringLiteral("access_type"), QStringLiteral("offline"));
            if (includeGrantedScopes)
                parameters->insert(QStringLiteral("include_granted_scopes"), QStringLiteral("true"));
            if (askConsent)
                parameters->insert(QStringLiteral("prompt"), QStringLiteral("consent"));
        } else {
            parameters->insert(QStringLiteral("code_verifier"), verifier);
        }
    };
    request.authorizeWithBrowser = [attempt, browser](const QUrl& url) {
        const auto opener = browser.lock();
        if (!opener || !opener->open(url))
            attempt->finish(
                Unexpected { failure(QStringLiteral("The browser could not be opened for Google sign-in.")) });
    };
    // The flow itself drops an answer of another sign-in without a word; here it ends this one.
    request.callbackReceived = [attempt](const QVariantMap& answer) {
        if (attempt->callbackAccepted || !attempt->flow)
            return;
        const QString error = answer.value(QStringLiteral("error")).toString();
        const QString state = answer.value(QStringLiteral("state")).toString();
        const QString code = answer.value(QStringLiteral("code")).toString();
        if (error.isEmpty() && state.isEmpty() && code.isEmpty())
            return; // not Google's answer (a browser asking for an icon, say)
        if (error == QLatin1String("access_denied")) {
            attempt->finish(Unexpected { GoogleSignInError::cancelledByUser() });
            return;
        }
        if (!error.isEmpty()) {
            const QString description = answer.value(QStringLiteral("error_description")).toString();
            attempt->finish(Unexpected {
                failure(QStringLiteral("Google refused the sign-in: %1 %2").arg(error, description).trimmed()) });
            return;
        }
        if (state != attempt->flow->state()) {
            attempt->finish(
                Unexpected { failure(QStringLiteral("Google's answer does not belong to this sign-in.")) });
            return;
        }
        if (code.isEmpty()) {
            attempt->finish(
                Unexpected { failure(QStringLiteral("Google's answer carries no authorization code.")) });
            return;
        }
        attempt->callbackAccepted = true;
    };

    request.granted = [attempt] {
        if (!attempt->flow)
            return;
        GoogleSignInReport::User user;
        user.accessToken = attempt->flow->token();
        const QVariant idToken = attempt->flow->extraTokens().value(QStringLiteral("id_token"));
        if (idToken.typeId() == QMetaType::QString) {
            user.idToken = idToken.toString();
            user.email = emailOfIDToken(idToken.toString());
        }
        user.grantedScopes = attempt->grantedScopes;
        if (!user.grantedScopes) {
            const QVariant scope = attempt->flow->extraTokens().value(QStringLiteral("scope"));
            if (scope.typeId() == QMetaType::QString)
                user.grantedScopes = scope.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        if (attempt->refreshToken.isEmpty())
            attempt->refreshToken = attempt->flow->refreshToken();
        attempt->finish(GoogleSignInReport { user });
    };

    BrowserAuthorization* flow = module.functions->start(request, context);
    attempt->flow = flow;
    if (!flow->isListening()) {
        delete context;
        co_return Unexpected { failure(QStringLiteral("Could not listen on 127.0.0.1 for Google's answer.")) };
    }

    // The token exchange: a refused or unusable answer must end the sign-in, not leave it waiting.
    const QUrl tokenEndpoint = m_endpoints.token;
    QObject::connect(
        m_network.data(), &QNetworkAccessManager::finished, context, [attempt, tokenEndpoint](QNetworkReply* reply) {
            if (!attempt->callbackAccepted || !sameEndpoint(reply->request().url(), tokenEndpoint))
                return;
            if (reply->error() != QNetworkReply::NoError) {
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                const QString text = status.isValid()
                    ? QStringLiteral("Google's token endpoint refused the code (HTTP %1). %2")
                          .arg(status.toInt())
                          .arg(QString::fromUtf8(reply->peek(2048)))
                    : QStringLiteral("Google's token endpoint could not be reached: %1").arg(reply->errorString());
                attempt->finish(Unexpected { failure(text) });
                return;
            }
            // The manager reports the reply before the flow reads it: what the answer says of
            // the grant is taken here, as Google wrote it.
            const QJsonObject answer = QJsonDocument::fromJson(reply->peek(256 * 1024)).object();
            attempt->grantedScopes = scopesOf(answer.value(QStringLiteral("scope")));
            attempt->refreshToken = answer.value(QStringLiteral("refresh_token")).toString();
            if (answer.value(QStringLiteral("expires_in")).isDouble())
                attempt->expiresIn = qint64(answer.value(QStringLiteral("expires_in")).toDouble());
            // The flow reads the answer in its own handler of the same reply; whatever it did
            // not grant by the next turn of the event loop it never will.
            QMetaObject::invokeMethod(
                attempt->context.data(),
                [attempt] {
                    attempt->finish(
                        Unexpected { failure(QStringLiteral("Google's token answer carries no usable token.")) });
                },
                Qt::QueuedConnection);
        });

    auto registration = cancellation.onCancel([attempt, context = QPointer<QObject>(context)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [attempt] { attempt->finish(Unexpected { GoogleSignInError::cancelledByUser() }); }, Qt::QueuedConnection);
    });

    QPointer<OAuthGoogleSignInClient> self(this);
    const quint64 generation = m_generation;
    flow->grant();
    auto waiting = attempt->done->wait();
    Outcome outcome = co_await waiting;
    registration.reset();
    // The signed-in user is the client's now, for the account connection as for sign-in.
    if (self && generation == m_generation && outcome && outcome.value().user) {
        m_current = outcome.value().user;
        m_accessTokenExpiry = attempt->expiresIn ? QDateTime::currentDateTimeUtc().addSecs(*attempt->expiresIn) : QDateTime();
        keepRefreshToken(attempt->refreshToken);
    }
    co_return outcome;
}

} // namespace venkal

#include "moc_oauth_google_sign_in_client.cpp"
