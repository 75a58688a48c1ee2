#include "platform/linux/x_display_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace venkal::XDisplayCheck {
namespace {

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
}  // namespace

bool canOpenDisplay(int argc, char** argv)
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

}  // namespace venkal::XDisplayCheck
