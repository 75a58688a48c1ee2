#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

class QTcpSocket;

namespace venkal::testing {

// A TCP relay on 127.0.0.1 in front of a local server, standing for a slow uplink behind a
// buffer: it takes everything a client sends at once (so the client's upload is done at
// once) and passes it to the server at `bytesPerSecond`; answers come back unthrottled.
// It runs on the event loop of the thread that made it, like LoopbackHttpServer.
class SlowUplinkProxy : public QObject {
    Q_OBJECT
public:
    SlowUplinkProxy(quint16 serverPort, qint64 bytesPerSecond, QObject* parent = nullptr);
    ~SlowUplinkProxy() override;

    bool isListening() const { return m_server.isListening(); }
    // http://127.0.0.1:<the relay's port>
    QUrl origin() const;
    // Bytes the clients sent that the server has not been given yet.
    qint64 heldBytes() const;
    // Bytes given to the server so far.
    qint64 forwardedBytes() const { return m_forwarded; }
    // The uplink's rate from now on (at least a byte a second).
    void setBytesPerSecond(qint64 bytesPerSecond);
    // While held, nothing reaches the server: what a client sends waits in the relay, as an
    // upload still under way does.
    void setHeld(bool held) { m_held = held; }

private:
    struct Link;
    void accept();
    void pace();

    QTcpServer m_server;
    quint16 m_serverPort;
    qint64 m_bytesPerSecond;
    QTimer m_pacer;
    QElapsedTimer m_clock;
    qint64 m_pacedAt = 0;
    std::vector<std::unique_ptr<Link>> m_links;
    qint64 m_forwarded = 0;
    bool m_held = false;
};

} // namespace venkal::testing
