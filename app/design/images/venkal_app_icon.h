#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// The application's own icon, for its windows: the desktop icon theme's icon named by the
// bundle identifier (an installed copy puts it in the hicolor theme, where launchers find it
// through the desktop file), else the pictures of the resources' "AppIcon" folder up to
// `largestWindowSize`.
namespace VenkalAppIcon {

// The sizes the resources hold (and an installation puts in the hicolor theme).
const QList<int>& sizes();
// The resources' picture of one size, by its file name ("AppIcon/venkal_<size>.png").
QString resourceName(int size);
// The largest picture a window carries. All of them go to the X server as the window's icon
// property: the 512-pixel one alone is 1 MiB there for each window, and no window manager or
// switcher draws from that property at that size (launchers take the theme's icon through the
// desktop file). The resources' pictures are read from their files whenever one is asked for
// (a window's creation), not held.
inline constexpr int largestWindowSize = 256;
QIcon icon(const QString& bundleIdentifier);
// The resources' pictures alone: no look into the icon theme.
QIcon bundled();
// The icon theme's icon of that name, when the theme has one and a desktop entry of that name is
// installed (the themes hold such an icon only for an installed copy). The first look reads the
// themes' folders (several milliseconds): the start looks once its main window is on the screen.
std::optional<QIcon> themed(const QString& bundleIdentifier);

}  // namespace VenkalAppIcon

}  // namespace venkal
