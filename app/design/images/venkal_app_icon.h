#pragma once

#include <QIcon>
#include <QList>
#include <QString>

namespace venkal {

// The application's own icon, for its windows: the desktop icon theme's icon named by the
// bundle identifier (an installed copy puts it in the hicolor theme, where launchers find it
// through the desktop file), else the pictures of the resources' "AppIcon" folder.
namespace VenkalAppIcon {

// The sizes the resources hold (and an installation puts in the hicolor theme).
const QList<int>& sizes();
// The resources' picture of one size, by its file name ("AppIcon/venkal_<size>.png").
QString resourceName(int size);
QIcon icon(const QString& bundleIdentifier);

}  // namespace VenkalAppIcon

}  // namespace venkal
