#include "app/design/images/venkal_profile_avatar_asset.h"

#include "app/hub/venkal_resource_locator.h"

#include <QHash>
#include <QImageReader>

namespace venkal::VenkalProfileAvatarAsset {
namespace {

// Avatars are drawn up to about 128 points on 2x screens.
constexpr int kAvatarVectorRenderEdge = 256;

QHash<QString, QImage>& avatarPictureCache()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

QImage readAvatarPicture(const QString& path, bool isVector)
{
    QImageReader reader(path);
    if (isVector) {
        const QSize natural = reader.size();
        if (natural.isValid() && !natural.isEmpty())
            reader.setScaledSize(natural.scaled(kAvatarVectorRenderEdge, kAvatarVectorRenderEdge, Qt::KeepAspectRatio));
    }
    return reader.read();
}

}  // namespace

QImage image(const QString& name)
{
    auto& cache = avatarPictureCache();
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    for (const QString& extension : {QStringLiteral("svg"), QStringLiteral("png")}) {
        const auto url = VenkalResourceLocator::url(QStringLiteral("ProfileAvatars/") + name, extension);
        if (!url)
            continue;
        QImage picture = readAvatarPicture(url->toLocalFile(), extension == QLatin1String("svg"));
        if (picture.isNull())
            continue;
        cache.insert(name, picture);
        return picture;
    }
    return {};
}

void resetCacheForTesting()
{
    avatarPictureCache().clear();
}

}  // namespace venkal::VenkalProfileAvatarAsset
