#include "platform/fake/recording_url_opener.h"

namespace venkal {

bool RecordingUrlOpener::open(const QUrl& url)
{
    std::lock_guard guard(m_lock);
    m_opened.append(url);
    m_types.append(QString());
    return m_opens;
}

bool RecordingUrlOpener::openWithHandlerOf(const QUrl& file, const QString& mimeType)
{
    std::lock_guard guard(m_lock);
    m_opened.append(file);
    m_types.append(mimeType);
    return m_opens;
}

QStringList RecordingUrlOpener::openedTypes() const
{
    std::lock_guard guard(m_lock);
    return m_types;
}

QList<QUrl> RecordingUrlOpener::openedUrls() const
{
    std::lock_guard guard(m_lock);
    return m_opened;
}

void RecordingUrlOpener::setResult(bool opens)
{
    std::lock_guard guard(m_lock);
    m_opens = opens;
}

} // namespace venkal
