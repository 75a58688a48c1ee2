#include "app/venkal_app.h"
#include "app/venkal_app_delegate.h"
#include "platform/system/heap_release.h"
#include "platform/system/info_dictionary.h"
#include "platform/linux/x_display_check.h"
#include "platform/system/logging_defaults.h"
#include "platform/session/single_instance.h"
#include "platform/system/wait_for_result.h"

#include <QApplication>
#include <QStringList>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

// The URLs a launch was opened with: command-line arguments that are absolute URLs (a
// desktop file passes them as %u).
QList<QUrl> openedURLs(const QStringList& arguments)
{
    QList<QUrl> urls;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QUrl url(arguments.at(index), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.isRelative())
            urls.append(url);
    }
    return urls;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef NDEBUG
    constexpr bool releaseBuild = true;
#else
    constexpr bool releaseBuild = false;
#endif
    venkal::LoggingDefaults::install(releaseBuild);
    // Before any thread allocates: what a large read frees goes back to the system.
    venkal::HeapRelease::configure();
    if (!venkal::XDisplayCheck::canOpenDisplay(argc, argv))
        return 1;

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Venkal"));
    QApplication::setApplicationDisplayName(QStringLiteral("Venkal"));
    QApplication::setOrganizationDomain(QStringLiteral("venkal.com"));
    const QString bundleIdentifier =
        venkal::InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("com.olvo.venkal.agent"));
    QApplication::setDesktopFileName(bundleIdentifier);
    // A tray application keeps running with every window closed.
    QApplication::setQuitOnLastWindowClosed(false);

    const QList<QUrl> urls = openedURLs(QCoreApplication::arguments());

    // One process per user session owns the stores; a second launch hands over what it was
    // opened with and leaves.
    venkal::SingleInstance instance;
    const auto claimed = instance.claim();
    if (!claimed) {
        std::fprintf(stderr, "Venkal: %s\n", qPrintable(claimed.error().message));
        return 1;
    }
    if (*claimed == venkal::SingleInstance::Role::secondary) {
        QList<std::optional<QUrl>> requests;
        for (const QUrl& url : urls)
            requests.append(url);
        if (requests.isEmpty())
            requests.append(std::nullopt);  // no URL: ask the running one to show its window
        for (const std::optional<QUrl>& request : requests) {
            const auto forwarded = venkal::waitForResult(instance.forward(request));
            if (!forwarded) {
                std::fprintf(stderr, "Venkal: %s\n", qPrintable(forwarded.error().message));
                return 1;
            }
        }
        return 0;
    }

    venkal::VenkalApp app(instance);
    app.delegate().openURLs(urls);
    return application.exec();
}
