#pragma once

#include "platform/session/url_opener.h"

#include <QList>

#include <mutex>

namespace venkal {

// Records the URLs it is asked to open instead of opening them.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;

    QList<QUrl> openedUrls() const;
    // The answer of every later open; true unless set.
    void setResult(bool opens);

private:
    mutable std::mutex m_lock;
    QList<QUrl> m_opened;
    bool m_opens = true;
};

} // namespace venkal
