#pragma once

#include "connector-errors/connector_failure.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

// One request to a web provider, as its write path or check built it.
struct ProviderRequest {
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    // Sent as given, in this order.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // What the errors of this request call the service ("Todoist", "Flomo webhook"); never the
    // address, which may carry a secret.
    QString serviceName;

    // A request with a JSON body (when `body` is not empty), "Accept: application/json" and,
    // when `bearerToken` is given, "Authorization: Bearer <token>".
    static ProviderRequest json(QByteArray method, QUrl url, QByteArray body, const std::optional<QString>& bearerToken,
        QString serviceName);
    void setHeader(const QByteArray& name, const QByteArray& value);
};

// The provider's HTTP answer, whatever its status: a 3xx is an answer too, never followed.
struct ProviderResponse {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    // The first value of a header, names compared without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// The one road of every web provider's request. Each request:
// - goes only to an https address (plain http to 127.0.0.1 only while loopback providers are
//   allowed for testing, see provider_service_hosts.h), else `invalidEndpoint`;
// - runs the caller's authorize-write step, when given, once, immediately before it is sent: a
//   failure there ends the call with that failure and nothing is sent;
// - never follows a redirect (the 3xx is the answer, so "Authorization" never reaches another
//   origin), saves nothing in a cache, verifies TLS as Qt does by default;
// - ends after `timeoutMilliseconds` on a timer of its own, and, when the call gives one, after
//   `idleTimeoutMilliseconds` without the answer's head or a byte of its body: that, and any
//   abort of the reply this path did not start, is `ConnectorTimedOut` (or the call's own
//   failure, see `BudgetFailures`); the caller's cancellation is `ConnectorCancelled`;
// - holds at most `maximumResponseBytes` of the answer and reads at most
//   `maximumReceivedBytes` in all, else `invalidResponse` (or the call's own failure);
// - logs nothing, and no failure text carries the address, a header or the body.
// It never retries. The HTTP status is the caller's to judge (see `providerHTTPError`).
class ProviderRequestPath {
public:
    static constexpr int timeoutMilliseconds = 10000;
    static constexpr qint64 maximumResponseBytes = 4LL * 1024 * 1024;

    using AuthorizeWrite = std::function<std::optional<ConnectorFailure>()>;

    // What a call fails with when one of its budgets runs out; none: the path's own failure.
    struct BudgetFailures {
        std::optional<ConnectorFailure> idleTimeout;
        std::optional<ConnectorFailure> totalTimeout;
        std::optional<ConnectorFailure> heldBytes;
        std::optional<ConnectorFailure> receivedBytes;
    };

    struct Options {
        AuthorizeWrite authorizeWrite;
        CancellationToken cancellation;
        // The whole exchange, from sending to the last byte.
        int timeoutMilliseconds = ProviderRequestPath::timeoutMilliseconds;
        // The longest wait for the answer's head or its next bytes; 0: no such bound.
        int idleTimeoutMilliseconds = 0;
        qint64 maximumResponseBytes = ProviderRequestPath::maximumResponseBytes;
        // With `answerComplete`: every byte of the answer, those it released included; 0 (and
        // always without it): `maximumResponseBytes`.
        qint64 maximumReceivedBytes = 0;
        BudgetFailures budgetFailures;
        // Asked as a 2xx answer arrives, with its content type and the bytes held so far: true
        // ends the read there (a stream that stays open after the reply wanted) and the answer
        // is returned with what is held. Setting `readThrough` to a count of leading bytes the
        // reader is done with releases them: they no longer count against
        // `maximumResponseBytes`, and the body returned lacks them.
        std::function<bool(const QByteArray& contentType, const QByteArray& held, qsizetype& readThrough)> answerComplete;
        // Plain http to this computer (localhost, 127.0.0.1, ::1) too: for a server the user
        // runs here, never for a service host.
        bool permitsLocalHTTP = false;
    };

    static QCoro::Task<Result<ProviderResponse, ConnectorFailure>> send(
        QNetworkAccessManager* network, ProviderRequest request, Options options);
    static QCoro::Task<Result<ProviderResponse, ConnectorFailure>> send(
        QNetworkAccessManager* network, ProviderRequest request);

    // Whether the path sends to this address (see above).
    static bool acceptsURL(const QUrl& url, bool permitsLocalHTTP = false);
};

// `MCPClientManagerError::httpError` of a non-2xx answer, its body redacted.
ConnectorFailure providerHTTPError(const ProviderResponse& response);

} // namespace venkal
