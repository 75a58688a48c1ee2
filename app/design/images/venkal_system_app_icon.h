#pragma once

#include <QIcon>
#include <QString>

namespace venkal {

// The icon of an installed application, found by its bundle identifier, which on this
// desktop is the desktop-file id ("org.gnome.Calculator" or "org.gnome.Calculator.desktop").
namespace VenkalSystemAppIcon {

// The `Icon=` of the application's desktop file (looked for in the XDG applications
// folders) resolved through the icon theme, or the file it names when it is a path. A null
// icon when the application is not installed, names no icon, or its icon cannot be found.
// An id holding "/" or ".." (a path, not an id) finds nothing. Nothing is cached.
QIcon image(const QString& bundleIdentifier);

// The `Icon=` value of the main group of a desktop file's text; empty when there is none.
QString desktopFileIconName(const QByteArray& desktopFile);

}  // namespace VenkalSystemAppIcon

}  // namespace venkal
