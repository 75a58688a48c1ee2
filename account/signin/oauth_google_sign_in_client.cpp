#include "account/signin/oauth_google_sign_in_client.h"

#include "account/google_oauth_endpoints.h"
#include "account/admission/broker/suspended_caller.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>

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
    QPointer<QOAuthHttpServerReplyHandler> listener;
    QPointer<QOAuth2AuthorizationCodeFlow> flow;
    bool callbackAccepted = false;

    void finish(GoogleSignInClient::Outcome outcome)
    {
        if (done->isDelivered())
            return;
        if (listener)
            listener->close();
        if (context)
            context->deleteLater();
        done->resume(std::move(outcome));
    }
};

} // namespace

OAuthGoogleSignInClient::Endpoints OAuthGoogleSignInClient::standardEndpoints()
{
    return { QUrl(QStringLiteral(VENKAL_GOOGLE_AUTHORIZATION_URL)), QUrl(QStringLiteral(VENKAL_GOOGLE_TOKEN_URL)) };
}

OAuthGoogleSignInClient::OAuthGoogleSignInClient(
    Endpoints endpoints, std::shared_ptr<UrlOpener> browser, QNetworkAccessManager* network, QObject* parent)
    : QObject(parent),
      m_endpoints(std::move(endpoints)),
      m_browser(browser ? std::move(browser) : UrlOpener::system()),
      m_network(network ? network : new QNetworkAccessManager(this))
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
    if (cancellation.isCancelled())
        co_return Unexpected { GoogleSignInError::cancelledByUser() };
    if (m_configuration.clientID.isEmpty() || !m_network)
        co_return Unexpected { failure(QStringLiteral("Google sign-in is not configured.")) };

    auto attempt = std::make_shared<Attempt>();
    auto* context = new QObject(this);
    attempt->context = context;

    auto* listener = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, context);
    attempt->listener = listener;
    if (!listener->isListening()) {
        delete context;
        co_return Unexpected { failure(QStringLiteral("Could not listen on 127.0.0.1 for Google's answer.")) };
    }
    listener->setCallbackText(finishedPageText());

    auto* flow = new QOAuth2AuthorizationCodeFlow(
        m_configuration.clientID, m_endpoints.authorization, m_endpoints.token, m_network.data(), context);
    attempt->flow = flow;
    flow->setScope(QStringLiteral("openid email profile"));
    flow->setReplyHandler(listener);
    const QString verifier = newCodeVerifier();
    const QString challenge = codeChallenge(verifier);
    flow->setModifyParametersFunction(
        [verifier, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->insert(QStringLiteral("code_challenge"), challenge);
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->insert(QStringLiteral("code_verifier"), verifier);
            }
        });

    const std::weak_ptr<UrlOpener> browser = m_browser;
    QObject::connect(flow, &QAbstractOAuth::authorizeWithBrowser, context, [attempt, browser](const QUrl& url) {
        const auto opener = browser.lock();
        if (!opener || !opener->open(url))
            attempt->finish(
                Unexpected { failure(QStringLiteral("The browser could not be opened for Google sign-in.")) });
    });

    // The flow itself drops an answer of another sign-in without a word; here it ends this one.
    QObject::connect(
        listener, &QAbstractOAuthReplyHandler::callbackReceived, context, [attempt](const QVariantMap& answer) {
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
        });

    QObject::connect(flow, &QAbstractOAuth::granted, context, [attempt] {
        if (!attempt->flow)
            return;
        GoogleSignInReport::User user;
        user.accessToken = attempt->flow->token();
        const QVariant idToken = attempt->flow->extraTokens().value(QStringLiteral("id_token"));
        if (idToken.typeId() == QMetaType::QString)
            user.idToken = idToken.toString();
        attempt->finish(GoogleSignInReport { user });
    });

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

    flow->grant();
    auto waiting = attempt->done->wait();
    Outcome outcome = co_await waiting;
    registration.reset();
    co_return outcome;
}

} // namespace venkal
