#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace venkal {

// A backend function's answer, whatever its status: the client decides what a status means.
struct BackendHttpResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QUrl url; // where the answer came from (after redirects)

    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// A request that produced no HTTP answer. The description is safe for logs: it names the
// failure and a redacted address, never a credential or the body.
struct BackendTransportError {
    enum class Kind {
        bodyUnavailable, // the body file could not be opened for upload
        network, // refused, reset, malformed answer, TLS...
        timedOut, // nothing moved for the request's transfer time-out
        responseTooLarge, // the answer exceeded the client's limit and was abandoned
        cancelled,
    };
    Kind kind = Kind::network;
    QString description;
    // The connection closed with no answer after the body went out: the server may have acted
    // on the request, and the network layer did not send it again.
    bool closedUnanswered = false;
    // Why a body that could not be written on this machine failed (ENOSPC: the disk is full),
    // as the system gave it; 0 for every other failure.
    int errorNumber = 0;
};

} // namespace venkal
