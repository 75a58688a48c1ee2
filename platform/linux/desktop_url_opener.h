#pragma once

#include "platform/session/url_opener.h"

namespace venkal {

// Hands URLs to the desktop's default handler (the browser, the file manager...).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
    bool openWithHandlerOf(const QUrl& file, const QString& mimeType) override;
};

} // namespace venkal
