#include "app/menu_bar_icon_renderer.h"

#include "app/venkal_brand_icon_asset.h"

#include <QPainter>

namespace venkal::MenuBarIconRenderer {

QImage render(const MenuBarIconModel& model, const QColor& dotFill, qreal devicePixelRatio)
{
    const int side = qRound(MenuBarIconModel::kMarkSize * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF markRect(0, 0, MenuBarIconModel::kMarkSize, MenuBarIconModel::kMarkSize);
    QImage mark = VenkalBrandIconAsset::image(MenuBarIconModel::brandImageNames(), MenuBarIconModel::kMarkSize,
                                              devicePixelRatio);
    if (mark.isNull())
        mark = VenkalBrandIconAsset::fallbackImage(MenuBarIconModel::kMarkSize, devicePixelRatio);
    painter.drawImage(markRect, mark);

    if (model.showsRecordingDot()) {
        QColor stroke(Qt::white);
        stroke.setAlphaF(static_cast<float>(MenuBarIconModel::kDotStrokeOpacity));
        painter.setPen(QPen(stroke, MenuBarIconModel::kDotStrokeWidth));
        painter.setBrush(dotFill);
        painter.drawEllipse(model.recordingDotRect());
    }
    return image;
}

QIcon icon(const MenuBarIconModel& model, const QColor& dotFill)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0})
        result.addPixmap(QPixmap::fromImage(render(model, dotFill, ratio)));
    // Monochrome like a template image: the panel may recolour it to match its theme.
    result.setIsMask(!model.showsRecordingDot());
    return result;
}

}  // namespace venkal::MenuBarIconRenderer
