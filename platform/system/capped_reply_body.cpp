#include "platform/system/capped_reply_body.h"

#include <QNetworkReply>

namespace venkal {

CappedReplyBody::CappedReplyBody(QNetworkReply* reply, qint64 maximumBytes)
    : m_reply(reply)
    , m_state(std::make_shared<State>())
{
    m_state->limit = maximumBytes;
    if (!reply)
        return;
    // The announced length settles it before a byte arrives.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state = m_state] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!state->exceeded && length.isValid() && length.toLongLong() > state->limit) {
            state->exceeded = true;
            state->body.clear();
            reply->abort();
        }
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, state = m_state] { read(reply, *state); });
}

void CappedReplyBody::read(QNetworkReply* reply, State& state)
{
    if (state.exceeded || !reply->isOpen())
        return;
    // Never more than one byte past the bound in memory.
    state.body += reply->read(state.limit + 1 - state.body.size());
    if (state.body.size() > state.limit) {
        state.exceeded = true;
        state.body.clear();
        reply->abort();
    }
}

bool CappedReplyBody::finish()
{
    if (m_reply)
        read(m_reply.data(), *m_state);
    return !m_state->exceeded;
}

} // namespace venkal
