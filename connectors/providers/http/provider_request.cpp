#include "connectors/providers/http/provider_request.h"

#include "account/admission/client/runtime_admission_redirect_guard.h"
#include "account/backend/network_reply_handling.h"
#include "connectors/providers/http/provider_error_body.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "platform/system/capped_reply_body.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace venkal {

ProviderRequest ProviderRequest::json(QByteArray method, QUrl url, QByteArray body,
    const std::optional<QString>& bearerToken, QString serviceName)
{
    ProviderRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.serviceName = std::move(serviceName);
    if (bearerToken)
        request.setHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + bearerToken->toUtf8());
    request.setHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    if (!body.isEmpty())
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    request.body = std::move(body);
    return request;
}

void ProviderRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({ name, value });
}

std::optional<QByteArray> ProviderResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

bool ProviderRequestPath::acceptsURL(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return loopback_providers::isAllowedLoopback(url);
}

QCoro::Task<Result<ProviderResponse, ConnectorFailure>> ProviderRequestPath::send(
    QNetworkAccessManager* network, ProviderRequest request)
{
    co_return co_await send(network, std::move(request), Options {});
}

QCoro::Task<Result<ProviderResponse, ConnectorFailure>> ProviderRequestPath::send(
    QNetworkAccessManager* network, ProviderRequest request, Options options)
{
    // No text here names the address: a webhook's URL is its secret, and Qt's errorString()
    // would quote it.
    const QString service = request.serviceName.isEmpty() ? QStringLiteral("the connected app") : request.serviceName;
    if (!acceptsURL(request.url))
        co_return Unexpected { ConnectorFailure(MCPClientManagerError::invalidEndpoint(service)) };
    if (options.cancellation.isCancelled())
        co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
    if (!network) {
        co_return Unexpected { ConnectorFailure(
            ConnectorStoreFailure { QStringLiteral("No network session for %1.").arg(service) }) };
    }

    QNetworkRequest wire(request.url);
    RuntimeAdmissionRedirectGuard::guard(wire, false);
    // Our own timer ends the request; Qt's would abort it as a cancellation we could not tell apart.
    wire.setTransferTimeout(0);
    if (request.url.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        wire.setSslConfiguration(tls);
    }
    for (const auto& [name, value] : request.headers)
        wire.setRawHeader(name, value);

    if (options.authorizeWrite) {
        if (std::optional<ConnectorFailure> refused = options.authorizeWrite())
            co_return Unexpected { std::move(*refused) };
        if (options.cancellation.isCancelled())
            co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
    }

    std::unique_ptr<QNetworkReply, NetworkReplyDisposer> reply(
        network->sendCustomRequest(wire, request.method, request.body));
    QNetworkReply* raw = reply.get();
    CappedReplyBody received(raw, options.maximumResponseBytes);

    auto timedOut = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, raw, [raw, timedOut] {
        *timedOut = true;
        if (raw->isRunning())
            raw->abort();
    });
    timer.start(options.timeoutMilliseconds);

    // Queued: aborting inside `cancel()` would finish the reply, and resume this task, in the
    // middle of whoever cancelled.
    const CancellationToken::Registration onCancel
        = options.cancellation.onCancel([pointer = QPointer<QNetworkReply>(raw)] {
              QMetaObject::invokeMethod(
                  pointer,
                  [pointer] {
                      if (pointer && pointer->isRunning())
                          pointer->abort();
                  },
                  Qt::QueuedConnection);
          });

    if (!raw->isFinished()) {
        auto awaited = qCoro(raw);
        co_await awaited.waitForFinished();
    }
    timer.stop();

    if (options.cancellation.isCancelled())
        co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
    if (*timedOut)
        co_return Unexpected { ConnectorFailure(ConnectorTimedOut {}) };
    if (!received.finish()) {
        co_return Unexpected { ConnectorFailure(MCPClientManagerError::invalidResponse(
            QStringLiteral("The answer of %1 exceeded %2 bytes.").arg(service).arg(options.maximumResponseBytes))) };
    }

    const QNetworkReply::NetworkError error = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && networkReplyCarriesHttpAnswer(error)) {
        ProviderResponse response;
        response.status = status.toInt();
        response.headers = raw->rawHeaderPairs();
        response.body = received.take();
        co_return response;
    }
    // An abort we did not start (the network manager going away, a transfer time-out set
    // elsewhere) ends the request as a time-out does.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        co_return Unexpected { ConnectorFailure(ConnectorTimedOut {}) };
    if (status.isValid()) {
        // Qt's error for a status it reports as a transport fault (a 5xx among them) still
        // carries the server's answer.
        ProviderResponse response;
        response.status = status.toInt();
        response.headers = raw->rawHeaderPairs();
        response.body = received.take();
        co_return response;
    }
    co_return Unexpected { ConnectorFailure(ConnectorStoreFailure {
        QStringLiteral("The request to %1 failed (network error %2).").arg(service).arg(int(error)) }) };
}

ConnectorFailure providerHTTPError(const ProviderResponse& response)
{
    return MCPClientManagerError::httpError(response.status, redactedHTTPErrorBody(response.body));
}

} // namespace venkal
