#include "tests/support/services/slow_uplink_proxy.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>

namespace venkal::testing {
namespace {

constexpr std::chrono::milliseconds tick { 20 };

} // namespace

struct SlowUplinkProxy::Link {
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> server;
    QByteArray toServer;
    bool serverConnected = false;
};

SlowUplinkProxy::SlowUplinkProxy(quint16 serverPort, qint64 bytesPerSecond, QObject* parent)
    : QObject(parent)
    , m_serverPort(serverPort)
    , m_bytesPerSecond(std::max<qint64>(1, bytesPerSecond))
{
    connect(&m_server, &QTcpServer::newConnection, this, &SlowUplinkProxy::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
    m_pacer.setInterval(tick);
    connect(&m_pacer, &QTimer::timeout, this, &SlowUplinkProxy::pace);
    m_pacer.start();
    m_clock.start();
}

SlowUplinkProxy::~SlowUplinkProxy()
{
    // Quiet first: a socket being destroyed says it disconnected, and the other end's handler
    // would meet a half-destroyed object.
    for (const auto& link : m_links) {
        for (QTcpSocket* socket : { link->client.data(), link->server.data() }) {
            if (socket)
                socket->disconnect(this);
        }
    }
    for (const auto& link : m_links) {
        delete link->client.data();
        delete link->server.data();
    }
}

QUrl SlowUplinkProxy::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

qint64 SlowUplinkProxy::heldBytes() const
{
    qint64 held = 0;
    for (const auto& link : m_links)
        held += link->toServer.size();
    return held;
}

void SlowUplinkProxy::accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        auto link = std::make_unique<Link>();
        Link* raw = link.get();
        client->setParent(nullptr);
        raw->client = client;
        raw->server = new QTcpSocket;
        connect(client, &QTcpSocket::readyRead, this, [raw] { raw->toServer += raw->client->readAll(); });
        connect(raw->server, &QTcpSocket::connected, this, [raw] { raw->serverConnected = true; });
        connect(raw->server, &QTcpSocket::readyRead, this, [raw] {
            if (raw->client)
                raw->client->write(raw->server->readAll());
        });
        // Either side closing closes the other once what it sent has been passed on.
        connect(raw->server, &QTcpSocket::disconnected, this, [raw] {
            if (raw->client)
                raw->client->disconnectFromHost();
        });
        connect(client, &QTcpSocket::disconnected, this, [raw] {
            if (raw->server && raw->toServer.isEmpty())
                raw->server->disconnectFromHost();
        });
        raw->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        m_links.push_back(std::move(link));
    }
}

void SlowUplinkProxy::setBytesPerSecond(qint64 bytesPerSecond)
{
    m_bytesPerSecond = std::max<qint64>(1, bytesPerSecond);
}

void SlowUplinkProxy::pace()
{
    // The rate holds over the time that passed, not per tick: a busy machine that runs the
    // timer late must not make the uplink slower than asked.
    const qint64 now = m_clock.elapsed();
    if (m_held) {
        m_pacedAt = now;
        return;
    }
    const qint64 owed = std::max<qint64>(1, (now - m_pacedAt) * m_bytesPerSecond / 1000);
    m_pacedAt = now;
    for (const auto& link : m_links) {
        if (!link->serverConnected || !link->server || link->toServer.isEmpty())
            continue;
        const qsizetype piece = qsizetype(std::min<qint64>(owed, link->toServer.size()));
        link->server->write(link->toServer.left(piece));
        link->toServer.remove(0, piece);
        m_forwarded += piece;
        if (link->toServer.isEmpty() && (!link->client || link->client->state() == QAbstractSocket::UnconnectedState))
            link->server->disconnectFromHost();
    }
}

} // namespace venkal::testing
