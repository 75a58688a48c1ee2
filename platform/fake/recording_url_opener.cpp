#include "platform/fake/recording_url_opener.h"

namespace venkal {

bool RecordingUrlOpener::open(const QUrl& url)
{
    std::lock_guard guard(m_lock);
    m_opened.append(url);
    return m_opens;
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
