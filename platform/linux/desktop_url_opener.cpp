#include "platform/linux/desktop_url_opener.h"

#include "platform/linux/desktop_stores.h"

#include <QDesktopServices>
#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcUrlOpener, "venkal.url-opener")

namespace venkal {

UrlOpener::~UrlOpener() = default;

bool UrlOpener::openWithHandlerOf(const QUrl&, const QString&)
{
    return false;
}

bool DesktopUrlOpener::open(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCWarning(lcUrlOpener) << "Not opening an invalid or relative URL";
        return false;
    }
    // The URL may carry tokens in its query: only the scheme and host reach the log.
    if (!QDesktopServices::openUrl(url)) {
        qCWarning(lcUrlOpener) << "No handler opened a" << url.scheme() << "URL for host" << url.host();
        return false;
    }
    return true;
}

bool DesktopUrlOpener::openWithHandlerOf(const QUrl& file, const QString& mimeType)
{
    if (!file.isLocalFile()) {
        qCWarning(lcUrlOpener) << "Not opening a" << mimeType << "document that is no local file";
        return false;
    }
    QString why;
    const DesktopStores* stores = DesktopStores::shared(&why);
    if (!stores || !stores->openWithMimeTypeHandler(mimeType, file.toEncoded())) {
        qCWarning(lcUrlOpener).noquote() << "No handler of" << mimeType << "opened the file" << why;
        return false;
    }
    return true;
}

namespace {

std::mutex& systemOpenerLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<UrlOpener>& systemOpener()
{
    static std::shared_ptr<UrlOpener> opener;
    return opener;
}

} // namespace

std::shared_ptr<UrlOpener> UrlOpener::system()
{
    std::lock_guard guard(systemOpenerLock());
    if (!systemOpener())
        systemOpener() = std::make_shared<DesktopUrlOpener>();
    return systemOpener();
}

void UrlOpener::setSystemForTesting(std::shared_ptr<UrlOpener> opener)
{
    std::lock_guard guard(systemOpenerLock());
    systemOpener() = std::move(opener);
}

} // namespace venkal
