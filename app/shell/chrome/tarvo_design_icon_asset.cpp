#include "app/shell/chrome/tarvo_design_icon_asset.h"

#include "app/design/images/bundled_picture_reader.h"
#include "app/hub/venkal_resource_locator.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace venkal::TarvoDesignIconAsset {
namespace {

constexpr qreal designAssetPixelRatio = 2.0;

QHash<QString, QImage>& designAssetCache()
{
    static QHash<QString, QImage> images;
    return images;
}

std::optional<QString> designAssetFile(const QString& fileName)
{
    const auto folder = VenkalResourceLocator::directoryURL(QStringLiteral("DesignAssets"));
    if (!folder)
        return std::nullopt;
    return QDir(folder->toLocalFile()).filePath(fileName);
}

}  // namespace

std::optional<qint64> sizeKey(double points)
{
    if (!std::isfinite(points) || points <= 0.0)
        return std::nullopt;
    const double doubled = std::round(points * 2.0);  // std::round rounds halves away from zero
    if (doubled > 1.0e9)
        return std::nullopt;
    return static_cast<qint64>(doubled);
}

std::optional<QImage> templateImage(const QString& name, double size)
{
    const auto pixels = sizeKey(size);
    if (!pixels || *pixels == 0)
        return std::nullopt;
    const QString key = name + QLatin1Char('|') + QString::number(*pixels);
    if (const auto found = designAssetCache().constFind(key); found != designAssetCache().constEnd())
        return *found;
    const auto file = designAssetFile(name + QStringLiteral(".png"));
    if (!file)
        return std::nullopt;
    QImage image = BundledPictureReader(*file).read();
    if (image.isNull())
        return std::nullopt;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                .scaled(int(*pixels), int(*pixels), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(designAssetPixelRatio);
    designAssetCache().insert(key, image);
    return image;
}

std::optional<QImage> illustration(const QString& name, double width, bool isTemplate)
{
    const auto pixels = sizeKey(width);
    if (!pixels || *pixels == 0)
        return std::nullopt;
    const QString key = QStringLiteral("illustration|") + name + QLatin1Char('|') + QString::number(*pixels)
        + (isTemplate ? QStringLiteral("|true") : QStringLiteral("|false"));
    if (const auto found = designAssetCache().constFind(key); found != designAssetCache().constEnd())
        return *found;
    const auto file = designAssetFile(name + QStringLiteral(".svg"));
    // Most names have no illustration: asked on every paint, that is no fault worth a warning.
    if (!file || !QFileInfo::exists(*file))
        return std::nullopt;
    QSvgRenderer renderer(*file);
    if (!renderer.isValid())
        return std::nullopt;
    const QSizeF natural = renderer.viewBoxF().size().isValid() ? renderer.viewBoxF().size() : QSizeF(renderer.defaultSize());
    const double ratio = natural.width() > 0.0 ? natural.height() / natural.width() : 1.0;
    const int pixelWidth = int(*pixels);
    const int pixelHeight = std::max(1, int(std::lround(double(pixelWidth) * ratio)));
    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixelWidth, pixelHeight));
    }
    image.setDevicePixelRatio(designAssetPixelRatio);
    designAssetCache().insert(key, image);
    return image;
}

QImage tinted(const QImage& templateImage, const QColor& colour)
{
    QImage result = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), result.size()), colour);
    painter.end();
    result.setDevicePixelRatio(templateImage.devicePixelRatio());
    return result;
}

void clearCacheForTesting()
{
    designAssetCache().clear();
}

}  // namespace venkal::TarvoDesignIconAsset
