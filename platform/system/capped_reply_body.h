#pragma once

#include <QByteArray>
#include <QPointer>

#include <memory>

class QNetworkReply;

namespace venkal {

// The body of a network reply, read as it arrives and never held beyond a bound: once the
// body grows past it, the reply is aborted and what came so far is dropped, so a broken or
// hostile server cannot make the application buffer an answer of any size. Set up right after
// the request is sent, before the event loop runs; read the result once the reply finished.
class CappedReplyBody {
public:
    CappedReplyBody(QNetworkReply* reply, qint64 maximumBytes);

    qint64 maximumBytes() const { return m_state->limit; }
    // Reads whatever is left of a finished reply. False when the body went past the bound,
    // now or while it arrived; the body is then empty.
    bool finish();
    bool exceeded() const { return m_state->exceeded; }
    // The body read so far; empty once exceeded.
    QByteArray take() { return std::move(m_state->body); }
    // The same without taking it, for a reader that judges the answer while it arrives.
    const QByteArray& received() const { return m_state->body; }

private:
    struct State {
        qint64 limit = 0;
        QByteArray body;
        bool exceeded = false;
    };
    static void read(QNetworkReply* reply, State& state);

    QPointer<QNetworkReply> m_reply;
    // Shared with the reply's connection, which may outlive this object.
    std::shared_ptr<State> m_state;
};

} // namespace venkal
