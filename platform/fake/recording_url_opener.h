#pragma once

#include "platform/session/url_opener.h"

#include <QList>
#include <QStringList>

#include <mutex>

namespace venkal {

// Records the URLs it is asked to open instead of opening them.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
    // Recorded among the opened URLs, with the type whose handler was asked for.
    bool openWithHandlerOf(const QUrl& file, const QString& mimeType) override;

    QList<QUrl> openedUrls() const;
    // The MIME type of each open, in order; empty for a plain open.
    QStringList openedTypes() const;
    // The answer of every later open; true unless set.
    void setResult(bool opens);

private:
    mutable std::mutex m_lock;
    QList<QUrl> m_opened;
    QStringList m_types;
    bool m_opens = true;
};

} // namespace venkal
