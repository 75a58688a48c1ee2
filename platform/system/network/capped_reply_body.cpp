#include "platform/system/network/capped_reply_body.h"

#include <QNetworkReply>

#include <algorithm>

namespace venkal {

CappedReplyBody::CappedReplyBody(QNetworkReply* reply, qint64 maximumBytes)
    : m_reply(reply)
    , m_state(std::make_shared<State>())
{
    m_state->limit = maximumBytes;
    m_state->totalLimit = maximumBytes;
    if (!reply)
        return;
    // The announced length settles it before a byte arrives: against the held bound, or the
    // bound on all bytes for a reader that lets bytes go.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state = m_state] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!state->exceeded && length.isValid() && length.toLongLong() > state->totalLimit)
            exceed(reply, *state, state->totalLimit > state->limit);
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, state = m_state] { read(reply, *state); });
}

void CappedReplyBody::setConsumer(Consumer consumer, qint64 maximumTotalBytes)
{
    m_state->consumer = std::move(consumer);
    m_state->totalLimit = std::max(m_state->limit, maximumTotalBytes);
}

void CappedReplyBody::exceed(QNetworkReply* reply, State& state, bool total)
{
    state.exceeded = true;
    state.exceededTotal = total;
    state.body.clear();
    reply->abort();
}

void CappedReplyBody::read(QNetworkReply* reply, State& state)
{
    if (state.exceeded || state.done || !reply->isOpen())
        return;
    if (state.consumer) {
        readThrough(reply, state);
        return;
    }
    // Never more than one byte past the bound in memory. Asked for no more than is there: a
    // read makes a buffer of the size asked before it fills it, and the body keeps the first
    // one, so a reply of a few bytes under a bound of 64 MiB held a block of 64 MiB.
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    state.body += reply->read(std::min(state.limit + 1 - state.body.size(), available));
    if (state.body.size() > state.limit)
        exceed(reply, state, false);
}

// Piece by piece, never more than the room left: the reader sees each piece and lets go what it
// has read before the next comes in, so the held bound is passed only by a byte arriving while
// the bytes held are all still wanted.
void CappedReplyBody::readThrough(QNetworkReply* reply, State& state)
{
    while (!state.exceeded && !state.done) {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        const qint64 room = state.limit - state.body.size();
        if (room <= 0) {
            exceed(reply, state, false);
            return;
        }
        const QByteArray piece = reply->read(std::min({ room, available, state.totalLimit + 1 - state.total }));
        if (piece.isEmpty())
            return;
        state.total += piece.size();
        if (state.total > state.totalLimit) {
            exceed(reply, state, true);
            return;
        }
        state.body += piece;
        const Consumed consumed = state.consumer(state.body);
        state.body.remove(0, std::clamp<qsizetype>(consumed.released, 0, state.body.size()));
        state.done = consumed.done;
    }
}

bool CappedReplyBody::finish()
{
    if (m_reply)
        read(m_reply.data(), *m_state);
    return !m_state->exceeded;
}

} // namespace venkal
