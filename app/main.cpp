#include "app/venkal_app.h"
#include "app/venkal_app_delegate.h"
#include "platform/info_dictionary.h"
#include "platform/logging_defaults.h"
#include "platform/single_instance.h"
#include "platform/wait_for_result.h"

#include <QApplication>
#include <QStringList>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <xcb/xcb.h>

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

// The value of a Qt command-line option given as "-name value" or "--name value"; none
// when absent.
const char* optionValue(int argc, char** argv, const char* name)
{
    for (int index = 1; index + 1 < argc; ++index) {
        const char* argument = argv[index];
        if (*argument != '-')
            continue;
        ++argument;
        if (*argument == '-')
            ++argument;
        if (std::strcmp(argument, name) == 0)
            return argv[index + 1];
    }
    return nullptr;
}

// Qt ends the process with an abort and advice to reinstall when its X11 platform cannot
// open the display. Venkal runs on the X11 desktop, so without a display it stops first
// with a plain message. A platform other than X11 chosen explicitly is left to Qt.
bool hasDisplay(int argc, char** argv)
{
    const char* platform = optionValue(argc, argv, "platform");
    if (!platform)
        platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return true;
    const char* display = optionValue(argc, argv, "display");
    if (!display)
        display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr,
                     "Venkal: no X display to open: DISPLAY is not set.\n"
                     "Venkal runs on an X11 desktop: start it from a desktop session, or set DISPLAY.\n");
        return false;
    }
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!opened) {
        std::fprintf(stderr,
                     "Venkal: cannot open the X display \"%s\".\n"
                     "Venkal runs on an X11 desktop: start it from a desktop session, or set DISPLAY to a running "
                     "X server.\n",
                     display);
    }
    return opened;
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
    if (!hasDisplay(argc, argv))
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
