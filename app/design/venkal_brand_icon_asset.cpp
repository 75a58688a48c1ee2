#include "app/design/venkal_brand_icon_asset.h"

#include "app/design/images/bundled_picture_reader.h"
#include "app/hub/venkal_resource_locator.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <mutex>

namespace venkal {

void VenkalBrandImage::draw(QPainter& painter, const QRectF& frame, const QColor& foreground) const
{
    if (picture.isNull())
        return;
    QRectF target(QPointF(), size);
    target.moveCenter(frame.center());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isTemplate) {
        painter.drawImage(target, picture);
    } else {
        QImage tinted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), foreground);
        tint.end();
        painter.drawImage(target, tinted);
    }
    painter.restore();
}

namespace VenkalBrandIconAsset {
namespace {

std::mutex rasterCacheLock;
QHash<QString, QImage>& rasterCache()
{
    static QHash<QString, QImage> images;
    return images;
}

QHash<QString, VenkalBrandImage>& brandImageCache()
{
    static QHash<QString, VenkalBrandImage> images;
    return images;
}

bool usableBrandSize(double size)
{
    return std::isfinite(size) && size > 0.0;
}

// The voice wave: five rounded bars on an 18-point grid, in black on transparent.
QImage drawnMark(int side)
{
    QImage mark(side, side, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 18.0, side / 18.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    constexpr std::array<double, 5> heights {6.0, 11.0, 16.0, 11.0, 6.0};
    for (size_t index = 0; index < heights.size(); ++index) {
        const double x = 1.5 + static_cast<double>(index) * 3.2;
        const double height = heights[index];
        painter.drawRoundedRect(QRectF(x, (18.0 - height) / 2.0, 2.2, height), 1.1, 1.1);
    }
    painter.end();
    return mark;
}

QSizeF fittedBrandSize(const QSize& natural, double size)
{
    if (natural.height() <= 0)
        return QSizeF(size, size);
    const double aspect = double(natural.width()) / double(natural.height());
    if (aspect >= 1.0)
        return QSizeF(size, size / aspect);
    return QSizeF(aspect * size, size);
}

}  // namespace

std::optional<QString> cacheKey(const QString& prefix, double size, bool isTemplate)
{
    if (!std::isfinite(size))
        return std::nullopt;
    // std::round rounds halves away from zero.
    const double doubled = std::round(size * 2.0);
    return prefix + QLatin1Char('|') + QString::number(static_cast<qint64>(doubled)) + QLatin1Char('|')
        + (isTemplate ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<VenkalBrandImage> image(const QStringList& names, double size, bool isTemplate)
{
    if (!usableBrandSize(size))
        return std::nullopt;
    const auto key = cacheKey(names.join(QLatin1Char(',')), size, isTemplate);
    auto& cache = brandImageCache();
    if (const auto found = cache.constFind(*key); found != cache.constEnd())
        return *found;
    for (const QString& name : names) {
        const auto folder = VenkalResourceLocator::directoryURL(QStringLiteral("BrandMarks"));
        if (!folder)
            continue;
        // A name is a file name inside the folder, never a path out of it.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
            continue;
        QImage picture = BundledPictureReader(QDir(folder->toLocalFile()).filePath(name + QStringLiteral(".png"))).read();
        if (picture.isNull())
            continue;
        VenkalBrandImage prepared {picture, fittedBrandSize(picture.size(), size), isTemplate};
        cache.insert(*key, prepared);
        return prepared;
    }
    return std::nullopt;
}

std::optional<VenkalBrandImage> fallbackImage(double size, bool isTemplate)
{
    if (!usableBrandSize(size))
        return std::nullopt;
    const auto key = cacheKey(QStringLiteral("fallback"), size, isTemplate);
    auto& cache = brandImageCache();
    if (const auto found = cache.constFind(*key); found != cache.constEnd())
        return *found;
    // Drawn large once; the painter scales it down to the size it is shown at. Every size and
    // look shares the one picture (256 KiB) instead of holding a copy each.
    static const QImage mark = drawnMark(256);
    VenkalBrandImage prepared {mark, QSizeF(size, size), isTemplate};
    cache.insert(*key, prepared);
    return prepared;
}

std::optional<VenkalBrandImage> panelImage(ColorScheme scheme, double size)
{
    const QStringList names = scheme == ColorScheme::dark
        ? QStringList {QStringLiteral("VenkalMenuBarIconDark"), QStringLiteral("VenkalMenuBarIcon")}
        : QStringList {QStringLiteral("VenkalMenuBarIcon"), QStringLiteral("VenkalMenuBarIconDark")};
    if (auto found = image(names, size, false))
        return found;
    return fallbackImage(size, false);
}

std::optional<VenkalBrandImage> panelWhiteImage(double size)
{
    if (auto white = image({QStringLiteral("VenkalPanelLogoWhite")}, size, false))
        return white;
    if (auto panel = image({QStringLiteral("VenkalMenuBarIconDark"), QStringLiteral("VenkalMenuBarIcon")}, size, false))
        return panel;
    return fallbackImage(size, false);
}

QImage rasterImage(const QStringList& names, double size, qreal devicePixelRatio)
{
    if (!usableBrandSize(size) || !std::isfinite(devicePixelRatio) || devicePixelRatio <= 0)
        return {};
    const QSize pixels(qRound(size * devicePixelRatio), qRound(size * devicePixelRatio));
    const QString key = names.join(QLatin1Char('|')) + QLatin1Char('@') + QString::number(pixels.width());
    {
        std::lock_guard guard(rasterCacheLock);
        const auto found = rasterCache().constFind(key);
        if (found != rasterCache().constEnd())
            return *found;
    }
    QImage result;
    for (const QString& name : names) {
        for (const QString& extension : {QStringLiteral("png"), QStringLiteral("svg")}) {
            const auto url = VenkalResourceLocator::url(QStringLiteral("BrandMarks/") + name, extension);
            if (!url)
                continue;
            BundledPictureReader reader(url->toLocalFile());
            reader.setScaledSize(pixels);
            result = reader.read();
            if (!result.isNull())
                break;
        }
        if (!result.isNull())
            break;
    }
    if (!result.isNull()) {
        result.setDevicePixelRatio(devicePixelRatio);
        std::lock_guard guard(rasterCacheLock);
        rasterCache().insert(key, result);
    }
    return result;
}

QImage rasterFallbackImage(double size, qreal devicePixelRatio)
{
    if (!usableBrandSize(size) || !std::isfinite(devicePixelRatio) || devicePixelRatio <= 0)
        return {};
    QImage mark = drawnMark(qRound(size * devicePixelRatio));
    mark.setDevicePixelRatio(devicePixelRatio);
    return mark;
}

void resetCacheForTesting()
{
    brandImageCache().clear();
    std::lock_guard guard(rasterCacheLock);
    rasterCache().clear();
}

}  // namespace VenkalBrandIconAsset

}  // namespace venkal
