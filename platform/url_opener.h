#pragma once

#include <QUrl>

#include <memory>

namespace venkal {

// Opens web pages and files with the user's default handler.
class UrlOpener {
public:
    virtual ~UrlOpener();
    virtual bool open(const QUrl& url) = 0;

    static std::shared_ptr<UrlOpener> system();
};

}  // namespace venkal
