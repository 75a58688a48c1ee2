#include "app/design/theme/venkal_wallpaper.h"

#include "app/hub/venkal_resource_locator.h"

#include <QDir>
#include <QHash>
#include <QImageReader>
#include <QSet>

namespace venkal::VenkalWallpaper {

namespace {

QHash<QString, QImage>& wallpaperCache()
{
    static QHash<QString, QImage> images;
    return images;
}

QSet<QString>& missingWallpapers()
{
    static QSet<QString> names;
    return names;
}

}  // namespace

std::optional<QImage> image(const QString& name)
{
    if (const auto found = wallpaperCache().constFind(name); found != wallpaperCache().constEnd())
        return *found;
    if (missingWallpapers().contains(name))
        return std::nullopt;
    const auto folder = VenkalResourceLocator::directoryURL(QStringLiteral("DesignAssets"));
    // A name that climbs out of the folder finds nothing.
    if (!folder || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String(".."))) {
        missingWallpapers().insert(name);
        return std::nullopt;
    }
    const QDir directory(folder->toLocalFile());
    // No HEIF decoder ships for Qt 6 on this platform: a .heic file counts as not loading.
    for (const char* extension : { "jpg", "jpeg", "png", "heic" }) {
        const QString path = directory.filePath(name + QLatin1Char('.') + QLatin1String(extension));
        if (!QFileInfo::exists(path))
            continue;
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage loaded = reader.read();
        if (loaded.isNull())
            continue;
        wallpaperCache().insert(name, loaded);
        return loaded;
    }
    missingWallpapers().insert(name);
    return std::nullopt;
}

void resetForTesting()
{
    wallpaperCache().clear();
    missingWallpapers().clear();
}

}  // namespace venkal::VenkalWallpaper
