#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace venkal {

// Opens web pages and files with the user's default handler.
class UrlOpener {
public:
    virtual ~UrlOpener();
    virtual bool open(const QUrl& url) = 0;
    // Opens a file with the desktop's default application for `mimeType`, not with the one its
    // name or content would pick (a saved mail draft has no telling name); false when the
    // desktop has none, and from an opener of addresses only. May be called on any thread.
    virtual bool openWithHandlerOf(const QUrl& file, const QString& mimeType);

    // The desktop's opener, unless a test installed another one (nothing restores it).
    static std::shared_ptr<UrlOpener> system();
    static void setSystemForTesting(std::shared_ptr<UrlOpener> opener);
};

} // namespace venkal
