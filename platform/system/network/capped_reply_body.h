#pragma once

#include <QByteArray>
#include <QPointer>

#include <functional>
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

    // What a reader that consumes the body as it arrives did with the bytes held.
    struct Consumed {
        // Leading bytes it is done with: they are let go.
        qsizetype released = 0;
        // It has what it wants: nothing more is read.
        bool done = false;
    };
    using Consumer = std::function<Consumed(const QByteArray& held)>;
    // A reader that is shown the bytes held after every piece, and may let some go, so a long
    // stream is read through with `maximumBytes` held at most; `maximumTotalBytes` then bounds
    // every byte read. Set it before the event loop runs.
    void setConsumer(Consumer consumer, qint64 maximumTotalBytes);

    qint64 maximumBytes() const { return m_state->limit; }
    // Which bound was passed: the one on all bytes read (else the one on what is held).
    bool exceededTotal() const { return m_state->exceededTotal; }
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
        qint64 totalLimit = 0;
        qint64 total = 0;
        QByteArray body;
        bool exceeded = false;
        bool exceededTotal = false;
        Consumer consumer;
        bool done = false;
    };
    static void read(QNetworkReply* reply, State& state);
    static void readThrough(QNetworkReply* reply, State& state);
    static void exceed(QNetworkReply* reply, State& state, bool total);

    QPointer<QNetworkReply> m_reply;
    // Shared with the reply's connection, which may outlive this object.
    std::shared_ptr<State> m_state;
};

} // namespace venkal
