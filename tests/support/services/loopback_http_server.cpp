#include "tests/support/services/loopback_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <ctime>
#include <memory>
#include <utility>

namespace venkal::testing {
namespace {

constexpr qsizetype maximumHeaderBlock = 64 * 1024;

QByteArray standardReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

enum class Parse { incomplete, complete, malformed, tooLarge };

// Decodes a chunked body starting at `from`; on success sets the body and the end offset.
Parse parseChunked(const QByteArray& buffer, qsizetype from, QByteArray& body, qsizetype& end)
{
    qsizetype at = from;
    body.clear();
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", at);
        if (lineEnd < 0)
            return Parse::incomplete;
        QByteArray sizeText = buffer.mid(at, lineEnd - at);
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::malformed;
        at = lineEnd + 2;
        if (size == 0) {
            // Trailers, if any, end with an empty line.
            const qsizetype trailersEnd = buffer.indexOf("\r\n", at);
            if (trailersEnd < 0)
                return Parse::incomplete;
            if (trailersEnd == at) {
                end = at + 2;
                return Parse::complete;
            }
            const qsizetype blank = buffer.indexOf("\r\n\r\n", at);
            if (blank < 0)
                return Parse::incomplete;
            end = blank + 4;
            return Parse::complete;
        }
        if (buffer.size() < at + size + 2)
            return Parse::incomplete;
        body.append(buffer.constData() + at, size);
        at += size;
        if (buffer.mid(at, 2) != "\r\n")
            return Parse::malformed;
        at += 2;
    }
}

} // namespace

std::optional<QByteArray> LoopbackHttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return std::nullopt;
}

QList<QByteArray> LoopbackHttpRequest::headerValues(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            values.append(value);
    }
    return values;
}

LoopbackHttpResponse LoopbackHttpResponse::json(int status, const QByteArray& body)
{
    LoopbackHttpResponse response;
    response.status = status;
    response.headers.emplaceBack("Content-Type", "application/json");
    response.body = body;
    return response;
}

LoopbackHttpResponse LoopbackHttpResponse::text(int status, const QByteArray& body)
{
    LoopbackHttpResponse response;
    response.status = status;
    response.headers.emplaceBack("Content-Type", "text/plain; charset=utf-8");
    response.body = body;
    return response;
}

LoopbackHttpResponse LoopbackHttpResponse::malformed(const QByteArray& bytes)
{
    LoopbackHttpResponse response;
    response.raw = bytes;
    return response;
}

LoopbackHttpResponse LoopbackHttpResponse::hanging()
{
    LoopbackHttpResponse response;
    response.hang = true;
    return response;
}

LoopbackHttpResponse LoopbackHttpResponse::held()
{
    LoopbackHttpResponse response;
    response.hold = true;
    return response;
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server.close();
    // Sockets are children of the server object; make sure no queued slot reaches us afterwards.
    for (QTcpSocket* socket : m_buffers.keys())
        socket->disconnect(this);
}

bool LoopbackHttpServer::listenOn(quint16 port)
{
    m_server.close();
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 LoopbackHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void LoopbackHttpServer::route(const QByteArray& path, LoopbackHttpHandler handler)
{
    m_routes.insert(" " + path, std::move(handler));
}

void LoopbackHttpServer::route(const QByteArray& method, const QByteArray& path, LoopbackHttpHandler handler)
{
    m_routes.insert(method.toUpper() + " " + path, std::move(handler));
}

void LoopbackHttpServer::setFallback(LoopbackHttpHandler handler)
{
    m_fallback = std::move(handler);
}

std::optional<LoopbackHttpRequest> LoopbackHttpServer::lastRequest() const
{
    if (m_requests.isEmpty())
        return std::nullopt;
    return m_requests.last();
}

void LoopbackHttpServer::closeAllConnections()
{
    for (QTcpSocket* socket : m_buffers.keys())
        socket->abort();
}

int LoopbackHttpServer::heldCount() const
{
    int count = 0;
    for (const auto& [socket, request] : m_held)
        count += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return count;
}

int LoopbackHttpServer::heldTailCount() const
{
    int count = 0;
    for (const auto& [socket, tail] : m_heldTails)
        count += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return count;
}

void LoopbackHttpServer::releaseHeldTails()
{
    const auto held = std::exchange(m_heldTails, {});
    for (const auto& [socket, tail] : held) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        socket->write(tail);
        socket->flush();
        m_busy.remove(socket.data());
    }
}

void LoopbackHttpServer::releaseHeld(const LoopbackHttpHandler& answer)
{
    // Take the list first: an answer may hold again, and that must not be released now.
    const auto held = std::exchange(m_held, {});
    for (const auto& [socket, request] : held) {
        // Every held request is answered, even one whose client has gone, so that a caller
        // pairing its own records with the held order stays in step.
        const LoopbackHttpResponse response = answer(request);
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        m_busy.remove(socket.data());
        send(socket.data(), request, response);
        // A pipelined request that arrived meanwhile is read now.
        QTimer::singleShot(0, this, [this, socket = socket] {
            if (socket && !m_busy.contains(socket.data()))
                readFrom(socket.data());
        });
    }
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_busy.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket* socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray& buffer = m_buffers[socket];
    buffer.append(socket->readAll());

    while (!m_busy.contains(socket)) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer.size() > maximumHeaderBlock) {
                LoopbackHttpResponse tooLarge;
                tooLarge.status = 431;
                tooLarge.closeAfterAnswer = true;
                send(socket, LoopbackHttpRequest {}, tooLarge);
            }
            return;
        }

        LoopbackHttpRequest request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3) {
            LoopbackHttpResponse bad;
            bad.status = 400;
            bad.closeAfterAnswer = true;
            send(socket, request, bad);
            return;
        }
        request.method = requestLine[0];
        request.target = requestLine[1];
        const qsizetype question = request.target.indexOf('?');
        request.hasQuery = question >= 0;
        request.path = request.hasQuery ? request.target.left(question) : request.target;
        request.query = request.hasQuery ? request.target.mid(question + 1) : QByteArray();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            request.headers.emplaceBack(line.left(colon), line.mid(colon + 1).trimmed());
        }

        const qsizetype bodyStart = headerEnd + 4;
        qsizetype end = bodyStart;
        const bool chunked = request.header("Transfer-Encoding").value_or(QByteArray()).toLower().contains("chunked");
        if (chunked) {
            const Parse state = parseChunked(buffer, bodyStart, request.body, end);
            if (state == Parse::incomplete) {
                if (buffer.size() - bodyStart > m_maximumBodySize) {
                    LoopbackHttpResponse tooLarge;
                    tooLarge.status = 413;
                    tooLarge.closeAfterAnswer = true;
                    send(socket, request, tooLarge);
                }
                return;
            }
            if (state != Parse::complete) {
                LoopbackHttpResponse bad;
                bad.status = 400;
                bad.closeAfterAnswer = true;
                send(socket, request, bad);
                return;
            }
        } else {
            bool ok = true;
            const qlonglong length = request.header("Content-Length").value_or("0").toLongLong(&ok);
            if (!ok || length < 0 || length > m_maximumBodySize) {
                LoopbackHttpResponse refused;
                refused.status = ok && length >= 0 ? 413 : 400;
                refused.closeAfterAnswer = true;
                send(socket, request, refused);
                return;
            }
            if (buffer.size() < bodyStart + length)
                return;
            request.body = buffer.mid(bodyStart, length);
            end = bodyStart + length;
        }
        buffer.remove(0, end);

        m_requests.append(request);
        Q_EMIT requestReceived(request);
        answer(socket, request);
    }
}

LoopbackHttpHandler LoopbackHttpServer::handlerFor(const LoopbackHttpRequest& request) const
{
    if (auto it = m_routes.constFind(request.method.toUpper() + " " + request.path); it != m_routes.constEnd())
        return *it;
    if (auto it = m_routes.constFind(" " + request.path); it != m_routes.constEnd())
        return *it;
    return m_fallback;
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const LoopbackHttpRequest& request)
{
    const LoopbackHttpHandler handler = handlerFor(request);
    LoopbackHttpResponse response;
    if (handler)
        response = handler(request);
    else
        response.status = 404;
    send(socket, request, response);
}

void LoopbackHttpServer::send(QTcpSocket* socket, const LoopbackHttpRequest& request, const LoopbackHttpResponse& response)
{
    if (response.hold) {
        m_busy.insert(socket);
        m_held.append({ QPointer<QTcpSocket>(socket), request });
        return;
    }
    if (response.hang) {
        m_busy.insert(socket);
        return;
    }
    if (response.raw) {
        m_busy.insert(socket);
        socket->write(*response.raw);
        socket->flush();
        if (!response.keepOpenAfterRaw)
            socket->disconnectFromHost();
        return;
    }

    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + (response.reason.isEmpty() ? standardReason(response.status) : response.reason) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        hasLength = hasLength || sameName(name, "Content-Length") || sameName(name, "Transfer-Encoding");
        bytes += name + ": " + value + "\r\n";
    }
    if (!hasLength)
        bytes += "Content-Length: " + QByteArray::number(response.body.size() + (response.heldTail ? response.heldTail->size() : 0)) + "\r\n";
    if (response.closeAfterAnswer)
        bytes += "Connection: close\r\n";
    bytes += "\r\n" + response.body;

    if (response.heldTail) {
        m_busy.insert(socket);
        socket->write(bytes);
        socket->flush();
        m_heldTails.append({ QPointer<QTcpSocket>(socket), *response.heldTail });
        return;
    }
    if (response.chunkSize <= 0) {
        stampWhenWritten(socket, request);
        socket->write(bytes);
        if (response.closeAfterAnswer) {
            m_busy.insert(socket);
            socket->disconnectFromHost();
        }
        return;
    }

    // Trickle: one piece now, the rest on timers; further requests on this connection wait.
    m_busy.insert(socket);
    trickle(socket, bytes, response.chunkSize, response.chunkDelay, response.closeAfterAnswer);
}

void LoopbackHttpServer::stampWhenWritten(QTcpSocket* socket, const LoopbackHttpRequest& request)
{
    // Qt writes the socket's buffer from the event loop: the answer is out once nothing is left.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, request, connection](qint64) {
        if (socket->bytesToWrite() > 0)
            return;
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        QObject::disconnect(*connection);
        Q_EMIT answerWritten(request, qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    });
}

void LoopbackHttpServer::trickle(
    QPointer<QTcpSocket> socket, QByteArray remaining, int chunkSize, std::chrono::milliseconds delay, bool closeAfter)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(remaining.left(chunkSize));
    remaining.remove(0, chunkSize);
    if (!remaining.isEmpty()) {
        QTimer::singleShot(delay, this, [this, socket, remaining, chunkSize, delay, closeAfter] {
            trickle(socket, remaining, chunkSize, delay, closeAfter);
        });
        return;
    }
    if (closeAfter) {
        socket->disconnectFromHost();
        return;
    }
    m_busy.remove(socket.data());
    QTimer::singleShot(0, this, [this, socket] {
        if (socket)
            readFrom(socket.data());
    });
}

} // namespace venkal::testing

#include "moc_loopback_http_server.cpp"
