#include "account/backend/exchange/authenticated_backend_exchange.h"

#include "platform/system/network/single_send_body.h"

#include "account/backend/exchange/device_identity_headers.h"
#include "account/backend/exchange/network_reply_handling.h"
#include "account/backend/text/server_display_text.h"
#include "platform/system/network/capped_reply_body.h"
#include "platform/system/network/single_send_body.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace venkal {

namespace {

BackendTransportError exchangeTransportError(
    BackendTransportError::Kind kind, const QString& address, QNetworkReply::NetworkError error)
{
    return BackendTransportError { kind,
        QStringLiteral("The request to %1 failed (%2).")
            .arg(address, QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error))) };
}

} // namespace

QNetworkRequest authorizedBackendRequest(const QUrl& url, const QString& trimmedToken, const QString& installationIdentifier)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + trimmedToken.toUtf8());
    venkalApplyDeviceIdentityHeaders(request, installationIdentifier);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0);
    return request;
}

QCoro::Task<Result<BackendHttpResponse, BackendTransportError>> sendAuthenticatedBackendExchange(
    QPointer<QNetworkAccessManager> session, AuthenticatedBackendExchange exchange)
{
    const QString address = ServerDisplayText::redactedUrl(exchange.request.url());
    if (!session)
        co_return Unexpected { BackendTransportError {
            BackendTransportError::Kind::network, QStringLiteral("No network session for %1.").arg(address) } };
    const CancellationToken cancellation = exchange.cancellation;
    if (cancellation.isCancelled())
        co_return Unexpected { BackendTransportError { BackendTransportError::Kind::cancelled, QString() } };

    std::unique_ptr<QNetworkReply, NetworkReplyDisposer> reply;
    if (exchange.verb == "POST" && exchange.sendOnce) {
        auto* body = new SingleSendBytesBody(exchange.body);
        exchange.request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        reply.reset(session->post(exchange.request, body));
        body->setParent(reply.get());
    } else {
        reply.reset(exchange.verb == "POST" ? session->post(exchange.request, exchange.body) : session->get(exchange.request));
    }
    QNetworkReply* raw = reply.get();
    CappedReplyBody received(raw, exchange.maximumResponseBytes);
    auto timedOut = std::make_shared<bool>(false);
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, raw, [timedOut, raw] {
        *timedOut = true;
        raw->abort();
    });
    const std::chrono::milliseconds idleTimeout = exchange.idleTimeout;
    QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, [&idle, idleTimeout] { idle.start(idleTimeout); });
    QObject::connect(raw, &QNetworkReply::uploadProgress, &idle, [&idle, idleTimeout] { idle.start(idleTimeout); });
    idle.start(idleTimeout);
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
        co_return Unexpected { exchangeTransportError(BackendTransportError::Kind::timedOut, address, error) };
    if (cancellation.isCancelled())
        co_return Unexpected { BackendTransportError { BackendTransportError::Kind::cancelled, QString() } };
    if (!received.finish())
        co_return Unexpected { BackendTransportError { BackendTransportError::Kind::responseTooLarge,
            QStringLiteral("The answer from %1 exceeded %2 bytes.").arg(address).arg(exchange.maximumResponseBytes) } };
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !networkReplyCarriesHttpAnswer(error))
        co_return Unexpected { exchangeTransportError(BackendTransportError::Kind::network, address, error) };
    BackendHttpResponse answer;
    answer.statusCode = status.toInt();
    answer.body = received.take();
    answer.url = raw->url();
    co_return answer;
}

} // namespace venkal
