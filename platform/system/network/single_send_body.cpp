#include "platform/system/network/single_send_body.h"

#include <QNetworkReply>

#include <algorithm>
#include <cstring>
#include <utility>

namespace venkal {

SingleSendFileBody::SingleSendFileBody(const QString& path, QObject* parent)
    : QFile(path, parent)
{
}

bool SingleSendFileBody::reset()
{
    return !m_read && QFile::reset();
}

bool SingleSendFileBody::seek(qint64 position)
{
    // Forward moves stay possible (a reader skipping what it was handed); going back is a
    // second send of what went out.
    if (m_read && position < pos())
        return false;
    return QFile::seek(position);
}

qint64 SingleSendFileBody::readData(char* data, qint64 maximumSize)
{
    const qint64 read = QFile::readData(data, maximumSize);
    if (read > 0)
        m_read = true;
    return read;
}

SingleSendBytesBody::SingleSendBytesBody(QByteArray bytes, QObject* parent)
    : QIODevice(parent)
    , m_bytes(std::move(bytes))
{
    open(QIODevice::ReadOnly);
}

bool SingleSendBytesBody::reset()
{
    return !m_read && QIODevice::reset();
}

bool SingleSendBytesBody::seek(qint64 position)
{
    if (m_read && position < pos())
        return false;
    return QIODevice::seek(position);
}

qint64 SingleSendBytesBody::readData(char* data, qint64 maximumSize)
{
    const qint64 start = pos();
    const qint64 count = std::min<qint64>(maximumSize, m_bytes.size() - start);
    if (count <= 0)
        return count == 0 ? 0 : -1;
    std::memcpy(data, m_bytes.constData() + start, size_t(count));
    m_read = true;
    return count;
}

qint64 SingleSendBytesBody::writeData(const char*, qint64)
{
    return -1;
}

bool endedUnansweredOnAClosedConnection(int networkError)
{
    return networkError == QNetworkReply::ContentReSendError || networkError == QNetworkReply::RemoteHostClosedError;
}

} // namespace venkal
