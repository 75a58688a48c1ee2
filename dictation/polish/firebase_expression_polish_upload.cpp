#include "dictation/polish/firebase_expression_polish_upload.h"

#include "account/backend/exchange/network_reply_handling.h"
#include "account/backend/text/server_display_text.h"
#include "platform/system/network/capped_reply_body.h"
#include "platform/system/network/reply_idle_deadline.h"
#include "platform/system/network/single_send_body.h"

#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace venkal {
namespace {

using PolishFailure = FirebaseExpressionPolishFailure;

PolishFailure polishTransportFailure(PolishFailure::Kind kind, const QString& address, QNetworkReply::NetworkError error)
{
    PolishFailure failure;
    failure.kind = kind;
    failure.closedUnanswered = endedUnansweredOnAClosedConnection(error);
    failure.description = QStringLiteral("The request to %1 failed (%2).")
                              .arg(address,
                                  QString::fromLatin1(
                                      QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error)));
    return failure;
}

struct PolishExchangeState {
    bool timedOut = false;
    bool cancelled = false;
};

} // namespace

QCoro::Task<Result<BackendHttpResponse, FirebaseExpressionPolishFailure>> FirebaseExpressionPolishNetworkUpload::send(
    QPointer<QNetworkAccessManager> network, FirebaseExpressionPolishUpload upload, QByteArray verb)
{
    if (upload.cancellation.isCancelled())
        co_return Unexpected { PolishFailure::cancellation() };
    // Never Qt's errorString(): it quotes the whole URL.
    const QString address = ServerDisplayText::redactedUrl(upload.request.url());
    if (!network) {
        PolishFailure failure;
        failure.description = QStringLiteral("No network session for %1.").arg(address);
        co_return Unexpected { failure };
    }

    QNetworkRequest request = upload.request;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(0);

    std::unique_ptr<QNetworkReply, NetworkReplyDisposer> reply;
    // A POST goes out once: the network layer never sends it again by itself.
    if (verb == "POST" && upload.bodyPath.isEmpty()) {
        auto* body = new SingleSendBytesBody(upload.body);
        request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        reply.reset(network->post(request, body));
        body->setParent(reply.get());
    } else if (verb == "POST") {
        auto* file = new SingleSendFileBody(upload.bodyPath);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            PolishFailure failure;
            failure.kind = PolishFailure::Kind::file;
            failure.description = QStringLiteral("The request body for %1 could not be opened.").arg(address);
            co_return Unexpected { failure };
        }
        request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
        reply.reset(network->post(request, file));
        file->setParent(reply.get());
    } else {
        reply.reset(network->sendCustomRequest(request, verb));
    }
    QNetworkReply* raw = reply.get();
    CappedReplyBody received(raw, maximumResponseBytes);

    auto state = std::make_shared<PolishExchangeState>();
    QTimer idle;
    idle.setSingleShot(true);
    const int idleMilliseconds = int(upload.idleTimeout.count());
    if (idleMilliseconds > 0) {
        QObject::connect(&idle, &QTimer::timeout, raw, [state, raw] {
            state->timedOut = true;
            raw->abort();
        });
        restartOnReplyProgress(raw, idle, upload.idleTimeout);
    }
    // The cancel may come from any thread; the abort happens on the reply's.
    QPointer<QNetworkReply> guarded(raw);
    const CancellationToken::Registration onCancel = upload.cancellation.onCancel([state, guarded, context = &idle] {
        QMetaObject::invokeMethod(
            context,
            [state, guarded] {
                if (guarded && guarded->isRunning()) {
                    state->cancelled = true;
                    guarded->abort();
                }
            },
            Qt::QueuedConnection);
    });

    if (!raw->isFinished()) {
        auto awaitedReply = qCoro(raw);
        co_await awaitedReply.waitForFinished();
    }
    idle.stop();

    if (!received.finish()) {
        PolishFailure failure;
        failure.description = QStringLiteral("The answer from %1 exceeded %2 bytes.").arg(address).arg(maximumResponseBytes);
        co_return Unexpected { failure };
    }
    const QNetworkReply::NetworkError error = raw->error();
    if (state->timedOut)
        co_return Unexpected { polishTransportFailure(PolishFailure::Kind::timedOut, address, error) };
    if (state->cancelled && upload.abortIsTransportFailure)
        co_return Unexpected { polishTransportFailure(PolishFailure::Kind::network, address, error) };
    if (state->cancelled || upload.cancellation.isCancelled())
        co_return Unexpected { PolishFailure::cancellation() };
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && networkReplyCarriesHttpAnswer(error)) {
        BackendHttpResponse response;
        response.statusCode = status.toInt();
        response.headers = raw->rawHeaderPairs();
        response.body = received.take();
        response.url = raw->url();
        co_return response;
    }
    const auto kind = error == QNetworkReply::HostNotFoundError ? PolishFailure::Kind::hostNotFound
                                                                : PolishFailure::Kind::network;
    co_return Unexpected { polishTransportFailure(kind, address, error) };
}

} // namespace venkal
