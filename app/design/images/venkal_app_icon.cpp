#include "app/design/images/venkal_app_icon.h"

#include "app/hub/venkal_resource_locator.h"

namespace venkal::VenkalAppIcon {

const QList<int>& sizes()
{
    static const QList<int> all { 16, 24, 32, 48, 64, 128, 256, 512 };
    return all;
}

QString resourceName(int size)
{
    return QStringLiteral("AppIcon/venkal_%1").arg(size);
}

QIcon icon(const QString& bundleIdentifier)
{
    QIcon fromResources;
    for (const int size : sizes()) {
        if (size > largestWindowSize)
            continue;
        if (const std::optional<QUrl> url = VenkalResourceLocator::url(resourceName(size), QStringLiteral("png")))
            fromResources.addFile(url->toLocalFile(), QSize(size, size));
    }
    return QIcon::fromTheme(bundleIdentifier, fromResources);
}

}  // namespace venkal::VenkalAppIcon
