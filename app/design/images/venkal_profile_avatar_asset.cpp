#include "app/design/images/venkal_profile_avatar_asset.h"

#include "app/design/images/bundled_picture_reader.h"
#include "app/hub/venkal_resource_locator.h"

#include <QHash>

namespace venkal::VenkalProfileAvatarAsset {
namespace {

// Avatars are drawn up to about 128 points on 2x screens.
constexpr int kAvatarVectorRenderEdge = 256;

QHash<QString, QImage>& avatarPictureCache()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

QImage readAvatarPicture(const QString& path, bool isVector, int edge)
{
    BundledPictureReader reader(path);
    const QSize natural = reader.size();
    if (natural.isValid() && !natural.isEmpty() && (isVector || natural.width() > edge || natural.height() > edge))
        reader.setScaledSize(natural.scaled(edge, edge, Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace

QImage image(const QString& name)
{
    return image(name, kAvatarVectorRenderEdge);
}

QImage image(const QString& name, int edge)
{
    edge = qBound(1, edge, kAvatarVectorRenderEdge);
    auto& cache = avatarPictureCache();
    const QString key = name + QLatin1Char('@') + QString::number(edge);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    for (const QString& extension : {QStringLiteral("svg"), QStringLiteral("png")}) {
        const auto url = VenkalResourceLocator::url(QStringLiteral("ProfileAvatars/") + name, extension);
        if (!url)
            continue;
        QImage picture = readAvatarPicture(url->toLocalFile(), extension == QLatin1String("svg"), edge);
        if (picture.isNull())
            continue;
        cache.insert(key, picture);
        return picture;
    }
    return {};
}

void resetCacheForTesting()
{
    avatarPictureCache().clear();
}

}  // namespace venkal::VenkalProfileAvatarAsset
