#include "account/admission/client/runtime_admission_redirect_guard.h"

#include "account/backend/exchange/network_reply_handling.h"
#include "account/backend/text/server_display_text.h"
#include "platform/system/network/capped_reply_body.h"
#include "platform/system/network/reply_idle_deadline.h"
#include "platform/system/network/single_send_body.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoroNetworkReply>

#include <chrono>
#include <memory>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(admissionExchangeLog, "venkal.admission")

QString admissionErrorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

} // namespace

void RuntimeAdmissionRedirectGuard::guard(QNetworkRequest& request, bool alwaysNetwork)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (alwaysNetwork)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
}

QCoro::Task<Result<BackendHttpResponse, RuntimeAdmissionServiceError>> RuntimeAdmissionRedirectGuard::send(
    QNetworkAccessManager* network, RuntimeAdmissionExchange exchange, qint64 maximumResponseBytes,
    CancellationToken cancellation)
{
    using Error = RuntimeAdmissionServiceError;
    // Never Qt's errorString(): it quotes the full URL, credentials included.
    const QString address = ServerDisplayText::redactedUrl(exchange.request.url());
    if (cancellation.isCancelled())
        co_return Unexpected { Error::cancelled() };
    if (!network) {
        co_return Unexpected { Error::transport(BackendTransportError {
            BackendTransportError::Kind::network, QStringLiteral("No network session for %1.").arg(address) }) };
    }

    guard(exchange.request, exchange.request.attribute(QNetworkRequest::CacheLoadControlAttribute).isValid()
            && exchange.request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt()
                == QNetworkRequest::AlwaysNetwork);

    // Qt's transfer time-out restarts only on progress the client sees, and none comes while
    // a buffer that took the whole upload at once is still read by the server: an uploaded
    // file waits on our own timer instead, which grants the body's time at the slowest uplink.
    const std::chrono::milliseconds uploadIdle(exchange.uploadFile ? exchange.request.transferTimeout() : 0);
    if (uploadIdle.count() > 0)
        exchange.request.setTransferTimeout(0);

    std::unique_ptr<QNetworkReply, NetworkReplyDisposer> reply;
    if (exchange.uploadFile) {
        // Once: the network layer never sends the upload again by itself.
        auto* file = new SingleSendFileBody(*exchange.uploadFile);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            co_return Unexpected { Error::transport(BackendTransportError { BackendTransportError::Kind::bodyUnavailable,
                QStringLiteral("The request body for %1 could not be opened.").arg(address) }) };
        }
        if (!exchange.request.header(QNetworkRequest::ContentLengthHeader).isValid())
            exchange.request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
        reply.reset(network->sendCustomRequest(exchange.request, exchange.method, file));
        file->setParent(reply.get());
    } else {
        reply.reset(network->sendCustomRequest(exchange.request, exchange.method, exchange.body));
    }

    QNetworkReply* raw = reply.get();
    CappedReplyBody received(raw, maximumResponseBytes);
    QTimer idle;
    idle.setSingleShot(true);
    if (uploadIdle.count() > 0) {
        QObject::connect(&idle, &QTimer::timeout, raw, [raw] { raw->abort(); });
        restartOnReplyProgress(raw, idle, uploadIdle);
    }
    bool cancelledByCaller = false;
    // Queued: aborting inside `cancel()` would finish the reply, and resume this task, in the
    // middle of whoever cancelled.
    const CancellationToken::Registration onCancel = cancellation.onCancel([pointer = QPointer<QNetworkReply>(raw)] {
        QMetaObject::invokeMethod(
            pointer,
            [pointer] {
                if (pointer && pointer->isRunning())
                    pointer->abort();
            },
            Qt::QueuedConnection);
    });

    if (!raw->isFinished()) {
        auto awaitedReply = qCoro(raw);
        co_await awaitedReply.waitForFinished();
    }
    idle.stop();
    cancelledByCaller = cancellation.isCancelled();
    if (cancelledByCaller)
        co_return Unexpected { Error::cancelled() };

    if (!received.finish()) {
        qCWarning(admissionExchangeLog).noquote() << QStringLiteral("admission_response_too_large url=%1").arg(address);
        co_return Unexpected { Error::transport(BackendTransportError { BackendTransportError::Kind::responseTooLarge,
            QStringLiteral("The answer from %1 exceeded %2 bytes.").arg(address).arg(maximumResponseBytes) }) };
    }

    const QNetworkReply::NetworkError error = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && networkReplyCarriesHttpAnswer(error)) {
        BackendHttpResponse response;
        response.statusCode = status.toInt();
        response.headers = raw->rawHeaderPairs();
        response.body = received.take();
        response.url = raw->url();
        co_return response;
    }

    BackendTransportError failure;
    // A transfer time-out aborts the reply as a cancel does; only the caller's token makes a
    // cancellation, which was handled above.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        failure.kind = BackendTransportError::Kind::timedOut;
    failure.closedUnanswered = endedUnansweredOnAClosedConnection(error);
    failure.description = QStringLiteral("The request to %1 failed (%2).").arg(address, admissionErrorName(error));
    qCWarning(admissionExchangeLog).noquote()
        << QStringLiteral("admission_exchange_failed url=%1 error=%2").arg(address, admissionErrorName(error));
    co_return Unexpected { Error::transport(failure) };
}

} // namespace venkal
