#include "connectors/providers/http/provider_request.h"

#include "account/admission/client/runtime_admission_redirect_guard.h"
#include "account/backend/exchange/network_reply_handling.h"
#include "connectors/providers/http/provider_error_body.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "platform/system/network/capped_reply_body.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include <QCoroNetworkReply>

#include <memory>

namespace venkal {
namespace {

// A request body that can be read once and never rewound. Qt's HTTP channel sends a request
// again, on its own, when the server closes the connection before answering; a body it cannot
// rewind turns that into an error, so a write the server applied and then dropped the answer
// of is never applied twice.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    qint64 size() const override { return m_bytes.size(); }
    bool atEnd() const override { return m_read >= m_bytes.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maximum) override
    {
        const qint64 count = std::min<qint64>(maximum, m_bytes.size() - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

// Reading methods may be sent again harmlessly; any other never is.
bool resendable(const QByteArray& method)
{
    return method == "GET" || method == "HEAD";
}

} // namespace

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

bool ProviderRequestPath::acceptsURL(const QUrl& url, bool permitsLocalHTTP)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (permitsLocalHTTP && url.scheme() == QLatin1String("http")) {
        const QString host = url.host();
        if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1"))
            return true;
    }
    return loopback_providers::isAllowedLoopback(url);
}

QCoro::Task<Result<ProviderResponse, ConnectorFailure>> ProviderRequestPath::send(
    QNetworkAccessManager* network, ProviderRequest request)
{
    auto sending = send(network, std::move(request), Options {});
    co_return co_await sending;
}

QCoro::Task<Result<ProviderResponse, ConnectorFailure>> ProviderRequestPath::send(
    QNetworkAccessManager* network, ProviderRequest request, Options options)
{
    // No text here names the address: a webhook's URL is its secret, and Qt's errorString()
    // would quote it.
    const QString service = request.serviceName.isEmpty() ? QStringLiteral("the connected app") : request.serviceName;
    if (!acceptsURL(request.url, options.permitsLocalHTTP))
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

    std::unique_ptr<QNetworkReply, NetworkReplyDisposer> reply;
    if (resendable(request.method) && request.body.isEmpty()) {
        reply.reset(network->sendCustomRequest(wire, request.method));
    } else {
        wire.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        wire.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        // HTTP/1.1, whose handling of a body that cannot be sent again is the one proved here.
        wire.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        auto* body = new OneShotBody(request.body);
        reply.reset(network->sendCustomRequest(wire, request.method, body));
        body->setParent(reply.get());
    }
    QNetworkReply* raw = reply.get();
    CappedReplyBody received(raw, options.maximumResponseBytes);

    auto completedEarly = std::make_shared<bool>(false);
    if (options.answerComplete) {
        received.setConsumer(
            [raw, completedEarly, answerComplete = options.answerComplete](const QByteArray& held) -> CappedReplyBody::Consumed {
                const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
                    return {};
                qsizetype readThrough = 0;
                if (!answerComplete(raw->rawHeader("Content-Type"), held, readThrough))
                    return { readThrough, false };
                *completedEarly = true;
                QMetaObject::invokeMethod(raw, [raw] { if (raw->isRunning()) raw->abort(); }, Qt::QueuedConnection);
                return { 0, true };
            },
            options.maximumReceivedBytes);
    }

    enum class Expiry { none, total, idle };
    auto expired = std::make_shared<Expiry>(Expiry::none);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, raw, [raw, expired] {
        if (*expired == Expiry::none)
            *expired = Expiry::total;
        if (raw->isRunning())
            raw->abort();
    });
    timer.start(options.timeoutMilliseconds);
    // The idle bound covers the wait for the head too, and starts again at every sign of life.
    QTimer idle;
    if (options.idleTimeoutMilliseconds > 0) {
        idle.setSingleShot(true);
        QObject::connect(&idle, &QTimer::timeout, raw, [raw, expired] {
            if (*expired == Expiry::none)
                *expired = Expiry::idle;
            if (raw->isRunning())
                raw->abort();
        });
        const auto restart = [&idle, milliseconds = options.idleTimeoutMilliseconds] { idle.start(milliseconds); };
        QObject::connect(raw, &QNetworkReply::metaDataChanged, &idle, restart);
        QObject::connect(raw, &QIODevice::readyRead, &idle, restart);
        idle.start(options.idleTimeoutMilliseconds);
    }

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
    idle.stop();

    if (options.cancellation.isCancelled())
        co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
    if (*completedEarly) {
        ProviderResponse response;
        response.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.headers = raw->rawHeaderPairs();
        response.body = received.take();
        co_return response;
    }
    const BudgetFailures& budgets = options.budgetFailures;
    if (*expired == Expiry::idle)
        co_return Unexpected { budgets.idleTimeout.value_or(ConnectorFailure(ConnectorTimedOut {})) };
    if (*expired == Expiry::total)
        co_return Unexpected { budgets.totalTimeout.value_or(ConnectorFailure(ConnectorTimedOut {})) };
    if (!received.finish()) {
        const std::optional<ConnectorFailure>& own = received.exceededTotal() ? budgets.receivedBytes : budgets.heldBytes;
        const qint64 bound = received.exceededTotal() ? options.maximumReceivedBytes : options.maximumResponseBytes;
        co_return Unexpected { own.value_or(ConnectorFailure(MCPClientManagerError::invalidResponse(
            QStringLiteral("The answer of %1 exceeded %2 bytes.").arg(service).arg(bound)))) };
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
    ConnectorNetworkFailure failure;
    failure.service = service;
    failure.networkError = int(error);
    co_return Unexpected { ConnectorFailure(std::move(failure)) };
}

ConnectorFailure providerHTTPError(const ProviderResponse& response)
{
    return MCPClientManagerError::httpError(response.status, redactedHTTPErrorBody(response.body));
}

} // namespace venkal
