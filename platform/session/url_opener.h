#pragma once

#include <QUrl>

#include <memory>

namespace venkal {

// Opens web pages and files with the user's default handler.
class UrlOpener {
public:
    virtual ~UrlOpener();
    virtual bool open(const QUrl& url) = 0;

    // The desktop's opener, unless a test installed another one (nothing restores it).
    static std::shared_ptr<UrlOpener> system();
    static void setSystemForTesting(std::shared_ptr<UrlOpener> opener);
};

} // namespace venkal
