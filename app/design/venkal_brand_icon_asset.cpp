#include "app/design/venkal_brand_icon_asset.h"

#include "app/hub/venkal_resource_locator.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <mutex>

namespace venkal::VenkalBrandIconAsset {
namespace {

std::mutex cacheLock;
QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> images;
    return images;
}

}  // namespace

QImage image(const QStringList& names, double size, qreal devicePixelRatio)
{
    const QSize pixels(qRound(size * devicePixelRatio), qRound(size * devicePixelRatio));
    const QString cacheKey = names.join(QLatin1Char('|')) + QLatin1Char('@') + QString::number(pixels.width());
    {
        std::lock_guard guard(cacheLock);
        const auto found = cache().constFind(cacheKey);
        if (found != cache().constEnd())
            return *found;
    }
    QImage result;
    for (const QString& name : names) {
        for (const QString& extension : {QStringLiteral("png"), QStringLiteral("svg")}) {
            const auto url = VenkalResourceLocator::url(QStringLiteral("BrandMarks/") + name, extension);
            if (!url)
                continue;
            QImageReader reader(url->toLocalFile());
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
        std::lock_guard guard(cacheLock);
        cache().insert(cacheKey, result);
    }
    return result;
}

QImage fallbackImage(double size, qreal devicePixelRatio)
{
    const int side = qRound(size * devicePixelRatio);
    QImage mark(side, side, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 18.0, side / 18.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Five rounded bars of a voice wave, on an 18-point grid.
    constexpr std::array<double, 5> heights {6.0, 11.0, 16.0, 11.0, 6.0};
    for (size_t index = 0; index < heights.size(); ++index) {
        const double x = 1.5 + static_cast<double>(index) * 3.2;
        const double height = heights[index];
        painter.drawRoundedRect(QRectF(x, (18.0 - height) / 2.0, 2.2, height), 1.1, 1.1);
    }
    painter.end();
    mark.setDevicePixelRatio(devicePixelRatio);
    return mark;
}

}  // namespace venkal::VenkalBrandIconAsset
