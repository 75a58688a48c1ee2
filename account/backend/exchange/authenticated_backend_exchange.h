#pragma once

#include "account/backend/exchange/backend_http_response.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

class QNetworkAccessManager;

namespace venkal {

// A request to an account-bound backend function: "Authorization: Bearer <token>" (the token
// already trimmed), the device identity headers, redirects refused (every request carries the
// token) and no transfer time-out of Qt's own (the exchange keeps its own).
QNetworkRequest authorizedBackendRequest(const QUrl& url, const QString& trimmedToken, const QString& installationIdentifier);

struct AuthenticatedBackendExchange {
    QNetworkRequest request;
    QByteArray verb = "GET"; // "GET" or "POST"
    QByteArray body; // POST only
    // A request the backend acts on (a write) reaches it at most once: the network layer may not
    // send it again by itself after a connection closed without an answer; that ends as a
    // network failure, and whether to send it again is the caller's decision.
    bool sendOnce = false;
    // Nothing may move for this long; it reads as a time-out, never as a cancel.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(90);
    // Larger answers are abandoned.
    qint64 maximumResponseBytes = 8LL * 1024 * 1024;
    CancellationToken cancellation;
};

// Sends the exchange once and answers the backend's HTTP answer, whatever its status; no HTTP
// answer (no connection, the idle limit, a cancel, an answer too large) is a transport error
// whose text names the redacted address, never the body or a credential.
QCoro::Task<Result<BackendHttpResponse, BackendTransportError>> sendAuthenticatedBackendExchange(
    QPointer<QNetworkAccessManager> session, AuthenticatedBackendExchange exchange);

} // namespace venkal
