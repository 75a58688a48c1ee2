#include "account/backend/upload/multipart_upload_request.h"

#include "account/backend/exchange/network_reply_handling.h"
#include "account/backend/text/server_display_text.h"
#include "platform/system/network/capped_reply_body.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkReply>

#include <QCoroNetworkReply>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(uploadLog, "venkal.backend.upload")

// The body file is removed however the task ends: answer, failure or destruction mid-flight.
struct BodyFileRemoval {
    MultipartUploadTempFile file;
    ~BodyFileRemoval() { file.cleanup(); }
};

QString errorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

} // namespace

QCoro::Task<Result<BackendHttpResponse, BackendTransportError>> MultipartUploadRequest::send(
    QNetworkAccessManager& network, QNetworkRequest request, MultipartUploadTempFile body, Options options)
{
    const BodyFileRemoval removal { body };
    // Never Qt's errorString(): it quotes the full URL, credentials included.
    const QString address = ServerDisplayText::redactedUrl(request.url());

    auto* file = new QFile(body.path());
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        qCWarning(uploadLog).noquote() << QStringLiteral("upload_body_unavailable url=%1").arg(address);
        co_return Unexpected { BackendTransportError { BackendTransportError::Kind::bodyUnavailable,
            QStringLiteral("The request body %1 could not be opened.").arg(QFileInfo(body.path()).fileName()) } };
    }

    request.setHeader(QNetworkRequest::ContentTypeHeader, body.contentType());
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    // A redirect would replay the body and the bearer token to an address nobody chose.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (options.transferTimeout.count() > 0)
        request.setTransferTimeout(int(options.transferTimeout.count()));

    std::unique_ptr<QNetworkReply, NetworkReplyDisposer> reply(network.post(request, file));
    file->setParent(reply.get());

    const qint64 limit = options.maximumResponseBytes;
    QNetworkReply* raw = reply.get();
    CappedReplyBody received(raw, limit);

    if (!raw->isFinished()) {
        auto awaitedReply = qCoro(raw);
        co_await awaitedReply.waitForFinished();
    }

    if (!received.finish()) {
        qCWarning(uploadLog).noquote() << QStringLiteral("upload_response_too_large url=%1").arg(address);
        co_return Unexpected { BackendTransportError { BackendTransportError::Kind::responseTooLarge,
            QStringLiteral("The answer from %1 exceeded %2 bytes.").arg(address).arg(limit) } };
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
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        failure.kind = BackendTransportError::Kind::timedOut;
    failure.description = QStringLiteral("The request to %1 failed (%2).").arg(address, errorName(error));
    qCWarning(uploadLog).noquote() << QStringLiteral("upload_failed url=%1 error=%2").arg(address, errorName(error));
    co_return Unexpected { failure };
}

} // namespace venkal
