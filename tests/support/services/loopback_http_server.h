#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

#include <QTcpSocket>

namespace venkal::testing {

// One request as it arrived on the wire: nothing is normalised, so tests can assert the
// exact header values and body bytes a client produced.
struct LoopbackHttpRequest {
    QByteArray method;
    QByteArray target; // the request target as sent: path and query, still percent-encoded
    QByteArray path; // target up to '?'
    QByteArray query; // target after '?', empty when there is none
    bool hasQuery = false;
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body; // de-chunked when sent chunked

    // First value of a header, names compared case-insensitively.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // Every value of a header, in arrival order.
    QList<QByteArray> headerValues(const QByteArray& name) const;
};

// What the server does with one request.
struct LoopbackHttpResponse {
    int status = 200;
    QByteArray reason; // empty: the standard phrase of the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Sent instead of a well-formed answer, byte for byte; the connection closes afterwards.
    std::optional<QByteArray> raw;
    // With `raw`: the connection stays open afterwards, as a stream that never ends.
    bool keepOpenAfterRaw = false;
    // Never answer; the connection stays open until the client gives up or the server dies.
    bool hang = false;
    // Answer later: the request waits until releaseHeld(), which makes its answer then.
    bool hold = false;
    // Trickle the answer out in pieces of this size with this pause between them.
    int chunkSize = 0;
    std::chrono::milliseconds chunkDelay { 0 };
    // Close the connection after the answer instead of keeping it alive.
    bool closeAfterAnswer = false;
    // The body's end, written only at releaseHeldTails(): the answer's head and `body` go out
    // at once, its Content-Length counting both, so the client reads what came while it waits.
    std::optional<QByteArray> heldTail;

    static LoopbackHttpResponse json(int status, const QByteArray& body);
    static LoopbackHttpResponse text(int status, const QByteArray& body);
    static LoopbackHttpResponse malformed(const QByteArray& bytes);
    static LoopbackHttpResponse hanging();
    static LoopbackHttpResponse held();
};

using LoopbackHttpHandler = std::function<LoopbackHttpResponse(const LoopbackHttpRequest&)>;

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests of network clients.
//
// It runs in the event loop of the thread that made it (the GUI thread in tests), so a client
// awaited with QCoro::waitFor on that thread is served from the nested loop: no second thread,
// no lock. It speaks raw TCP so that answers can be hostile (malformed, truncated, hanging,
// trickled) and request bodies are recorded exactly as sent.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // False when no port could be had on 127.0.0.1.
    bool isListening() const { return m_server.isListening(); }
    // Moves to a port of the caller's choice (a person's tool names one); false when it is taken.
    bool listenOn(quint16 port);
    quint16 port() const;
    // http://127.0.0.1:<port> followed by the path given.
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // A handler for one path (exact match, query ignored); a later call for the same path replaces it.
    void route(const QByteArray& path, LoopbackHttpHandler handler);
    // The handler for a path only under one method; it wins over the method-less route.
    void route(const QByteArray& method, const QByteArray& path, LoopbackHttpHandler handler);
    // Answers requests no route takes; by default 404 with an empty body.
    void setFallback(LoopbackHttpHandler handler);

    // Every complete request received, in order.
    const QList<LoopbackHttpRequest>& requests() const { return m_requests; }
    std::optional<LoopbackHttpRequest> lastRequest() const;
    void clearRequests() { m_requests.clear(); }
    // Connections accepted so far (to see whether a client reused one).
    int connectionCount() const { return m_connectionCount; }

    // Drops every open connection at once, as a server that goes away does.
    void closeAllConnections();

    // Requests whose answer is held (LoopbackHttpResponse::hold), in arrival order; those whose
    // client has gone are not counted.
    int heldCount() const;
    // Answers every held request with what `answer` makes of it now, in arrival order; it is
    // called for a request whose client has gone too, and that answer is dropped. An answer
    // that holds again is held again.
    void releaseHeld(const LoopbackHttpHandler& answer);

    // Answers whose end (LoopbackHttpResponse::heldTail) is still to be written, and write them.
    int heldTailCount() const;
    void releaseHeldTails();

    // Largest request body accepted; a larger one is answered 413 and the connection closed.
    void setMaximumBodySize(qint64 bytes) { m_maximumBodySize = bytes; }

Q_SIGNALS:
    void requestReceived(const venkal::testing::LoopbackHttpRequest& request);
    // A whole answer (not held, hung, raw or trickled) went into the kernel's socket buffer: its
    // last byte, at this CLOCK_MONOTONIC time in microseconds (a benchmark starts a span there).
    void answerWritten(const venkal::testing::LoopbackHttpRequest& request, qint64 monotonicMicroseconds);

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const LoopbackHttpRequest& request);
    void send(QTcpSocket* socket, const LoopbackHttpRequest& request, const LoopbackHttpResponse& response);
    void stampWhenWritten(QTcpSocket* socket, const LoopbackHttpRequest& request);
    void trickle(QPointer<QTcpSocket> socket, QByteArray remaining, int chunkSize, std::chrono::milliseconds delay,
        bool closeAfter);
    LoopbackHttpHandler handlerFor(const LoopbackHttpRequest& request) const;

    QTcpServer m_server;
    QHash<QByteArray, LoopbackHttpHandler> m_routes; // key: "METHOD path" or " path"
    LoopbackHttpHandler m_fallback;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_busy; // an answer is still being written (trickled) or never will be (hang)
    QList<LoopbackHttpRequest> m_requests;
    QList<QPair<QPointer<QTcpSocket>, LoopbackHttpRequest>> m_held;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_heldTails;
    int m_connectionCount = 0;
    qint64 m_maximumBodySize = 256LL * 1024 * 1024;
};

} // namespace venkal::testing
