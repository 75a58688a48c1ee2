#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

namespace venkal {

// The body of a request that must reach the server at most once (an upload the server bills or
// acts on). Qt's network layer sends a request again by itself when the connection closes
// before an answer, rewinding the body it was given; these bodies refuse to be rewound once a
// byte went out, so that request ends with ContentReSendError instead, and whether to send it
// again is the caller's decision (with the same request identifier). Before the first byte a
// rewind is still allowed: a connection that was found closed before anything went out is
// simply opened again.
class SingleSendFileBody final : public QFile {
public:
    explicit SingleSendFileBody(const QString& path, QObject* parent = nullptr);
    bool reset() override;
    bool seek(qint64 position) override;
    bool hasBeenRead() const { return m_read; }

protected:
    qint64 readData(char* data, qint64 maximumSize) override;

private:
    bool m_read = false;
};

// The same for a body held in memory.
class SingleSendBytesBody final : public QIODevice {
public:
    explicit SingleSendBytesBody(QByteArray bytes, QObject* parent = nullptr);
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override;
    bool seek(qint64 position) override;
    bool hasBeenRead() const { return m_read; }

protected:
    qint64 readData(char* data, qint64 maximumSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QByteArray m_bytes;
    bool m_read = false;
};

// Whether a reply ended because the connection closed without an answer, once its body had
// gone out (the network layer refused to send it again) or while waiting for the answer.
bool endedUnansweredOnAClosedConnection(int networkError);

} // namespace venkal
