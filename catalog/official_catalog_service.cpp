#include "catalog/official_catalog_service.h"

#include "account/backend/backend_request_address.h"
#include "account/backend/device_identity_headers.h"
#include "account/backend/network_reply_handling.h"
#include "account/backend/server_display_text.h"
#include "platform/system/capped_reply_body.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace venkal {
namespace {

constexpr auto catalogKind = FirebaseAuthenticatedServiceKind::officialCatalog;

BackendTransportError catalogTransportError(BackendTransportError::Kind kind, const QString& address, QNetworkReply::NetworkError error)
{
    return BackendTransportError { kind,
        QStringLiteral("The request to %1 failed (%2).")
            .arg(address, QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error))) };
}

} // namespace

OfficialCatalogService::OfficialCatalogService(QNetworkAccessManager* session, Options options)
    : m_session(session), m_options(std::move(options))
{
    if (!m_options.endpoint)
        m_options.endpoint = [] { return BuiltinModelSecrets::officialCatalogURL(); };
}

QCoro::Task<Result<OfficialCatalog, OfficialCatalogFetchFailure>> OfficialCatalogService::fetch(
    QString idToken, CancellationToken cancellation)
{
    using Failure = OfficialCatalogFetchFailure;
    const QPointer<QNetworkAccessManager> session = m_session;
    const Options options = m_options;
    const auto url = firebaseResolvedAuthenticatedURL(options.endpoint(), catalogKind);
    if (!url)
        co_return Unexpected { Failure { url.error() } };
    if (cancellation.isCancelled())
        co_return Unexpected { Failure { BackendTransportError { BackendTransportError::Kind::cancelled, QString() } } };
    const QString token = idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { Failure { FirebaseAuthenticatedServiceError::missingAuthToken(catalogKind) } };
    const QString address = ServerDisplayText::redactedUrl(*url);
    if (!session)
        co_return Unexpected { Failure { BackendTransportError { BackendTransportError::Kind::network,
            QStringLiteral("No network session for %1.").arg(address) } } };

    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token.toUtf8());
    venkalApplyDeviceIdentityHeaders(request, options.installationIdentifier ? options.installationIdentifier() : QString());
    // Every request carries the ID token: a redirect is never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0);

    std::unique_ptr<QNetworkReply, NetworkReplyDisposer> reply(session->get(request));
    QNetworkReply* raw = reply.get();
    CappedReplyBody received(raw, maximumResponseBytes);
    // The limit is idle time on our own timer, so it reads as a time-out, never as a cancel.
    auto timedOut = std::make_shared<bool>(false);
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, raw, [timedOut, raw] {
        *timedOut = true;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, [&idle, &options] { idle.start(options.idleTimeout); });
    idle.start(options.idleTimeout);
    QPointer<QNetworkReply> guarded(raw);
    const CancellationToken::Registration onCancel = cancellation.onCancel([guarded, context = &idle] {
        QMetaObject::invokeMethod(
            context,
            [guarded] {
                if (guarded && guarded->isRunning())
                    guarded->abort();
            },
            Qt::QueuedConnection);
    });
    if (!raw->isFinished()) {
        auto awaited = qCoro(raw);
        co_await awaited.waitForFinished();
    }
    idle.stop();

    const QNetworkReply::NetworkError error = raw->error();
    if (*timedOut)
        co_return Unexpected { Failure { catalogTransportError(BackendTransportError::Kind::timedOut, address, error) } };
    if (cancellation.isCancelled())
        co_return Unexpected { Failure { BackendTransportError { BackendTransportError::Kind::cancelled, QString() } } };
    if (!received.finish())
        co_return Unexpected { Failure { BackendTransportError { BackendTransportError::Kind::responseTooLarge,
            QStringLiteral("The answer from %1 exceeded %2 bytes.").arg(address).arg(maximumResponseBytes) } } };
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !networkReplyCarriesHttpAnswer(error))
        co_return Unexpected { Failure { catalogTransportError(BackendTransportError::Kind::network, address, error) } };
    const int statusCode = status.toInt();
    const QByteArray body = received.take();
    if (statusCode < 200 || statusCode > 299)
        co_return Unexpected { Failure { firebaseAuthenticatedServerError(catalogKind, statusCode, body) } };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    auto catalog = parseError.error == QJsonParseError::NoError ? OfficialCatalog::decode(document.object())
                                                                : JsonResult<OfficialCatalog>(Unexpected { JsonDecodingError {} });
    if (!document.isObject() || !catalog)
        co_return Unexpected { Failure { FirebaseAuthenticatedServiceError::invalidResponse(catalogKind) } };
    catalog->capabilitiesConfirmed = true;
    co_return std::move(*catalog);
}

} // namespace venkal
