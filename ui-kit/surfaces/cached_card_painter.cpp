#include "ui-kit/surfaces/cached_card_painter.h"

#include "ui-kit/surfaces/continuous_rounded_rect.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPixmapCache>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace venkal {

namespace {

void drawCardPicture(QPainter& into, const QRectF& bounds, const CachedCardLook& look, bool paintFill, bool paintStroke)
{
    const QRectF shape = bounds.marginsRemoved(look.inset);
    into.setRenderHint(QPainter::Antialiasing);
    if (look.corners == CardCornerShape::continuous) {
        paintRoundedSurface(into, shape, look.radius, paintFill ? look.fill : QColor(), paintStroke ? look.stroke : QColor(),
            look.lineWidth);
        return;
    }
    const qreal half = paintStroke ? look.lineWidth / 2 : 0.0;
    into.setPen(paintStroke ? QPen(look.stroke, look.lineWidth) : QPen(Qt::NoPen));
    into.setBrush(paintFill ? QBrush(look.fill) : QBrush(Qt::NoBrush));
    into.drawRoundedRect(shape.adjusted(half, half, -half, -half), look.radius, look.radius);
}

// Whole device pixels that hold a card of this size: a fractional edge's last column or row
// is part of the picture, or it would be cut off at the blit.
QSize pixelsHolding(const QSizeF& size)
{
    return QSize(int(std::ceil(size.width() - 1e-6)), int(std::ceil(size.height() - 1e-6)));
}

QString cardPictureKey(const QSizeF& size, const CachedCardLook& look, bool paintFill, bool paintStroke, qreal ratio)
{
    return QStringLiteral("venkal-card:%1x%2:%3:%4:%5:%6:%7:%8:%9,%10,%11,%12")
        .arg(size.width())
        .arg(size.height())
        .arg(look.radius)
        .arg(paintFill ? look.fill.rgba() : 0u, 0, 16)
        .arg(paintStroke ? look.stroke.rgba() : 0u, 0, 16)
        .arg(paintStroke ? look.lineWidth : 0.0)
        .arg(int(look.corners))
        .arg(ratio)
        .arg(look.inset.left())
        .arg(look.inset.top())
        .arg(look.inset.right())
        .arg(look.inset.bottom());
}

QPixmap cardPicture(const QSizeF& size, const CachedCardLook& look, bool paintFill, bool paintStroke, qreal ratio)
{
    const QString key = cardPictureKey(size, look, paintFill, paintStroke, ratio);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        card = QPixmap(pixelsHolding(size * ratio));
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter into(&card);
        drawCardPicture(into, QRectF(QPointF(0, 0), size), look, paintFill, paintStroke);
        into.end();
        QPixmapCache::insert(key, card);
    }
    return card;
}

// How many device pixels from each edge the corners and the outline's antialiasing can reach;
// past them every column of the card is the same, and so is every row.
int cardCornerMargin(const CachedCardLook& look, bool paintStroke, qreal ratio)
{
    const qreal corner = look.corners == CardCornerShape::continuous ? look.radius * continuousCornerExtent : look.radius;
    const qreal inset = std::max({ look.inset.left(), look.inset.top(), look.inset.right(), look.inset.bottom(), 0.0 });
    return int(std::ceil((inset + corner + (paintStroke ? look.lineWidth : 0.0)) * ratio)) + 2;
}

} // namespace

CardPictureSlicing cardPictureSlicing(const QRectF& deviceBounds, const CachedCardLook& look, qreal ratio)
{
    const bool paintStroke = look.stroke.isValid() && look.stroke.alpha() > 0 && look.lineWidth > 0;
    CardPictureSlicing slicing;
    slicing.pictureSize = pixelsHolding(deviceBounds.size());
    // The slices are blitted at whole device pixels; a card that starts between two pixels
    // keeps its whole picture, which is blitted as before.
    const auto whole = [](qreal value) { return std::abs(value - std::round(value)) < 1e-6; };
    if (!whole(deviceBounds.left()) || !whole(deviceBounds.top()) || ratio <= 0)
        return slicing;
    const int margin = cardCornerMargin(look, paintStroke, ratio);
    const int sliced = 2 * margin + 1;
    if (slicing.pictureSize.width() > sliced) {
        slicing.middleColumn = margin;
        slicing.removedColumns = slicing.pictureSize.width() - sliced;
    }
    if (slicing.pictureSize.height() > sliced) {
        slicing.middleRow = margin;
        slicing.removedRows = slicing.pictureSize.height() - sliced;
    }
    slicing.pictureSize -= QSize(slicing.removedColumns, slicing.removedRows);
    return slicing;
}

void paintCachedCard(QPainter& painter, const QRectF& bounds, const CachedCardLook& look)
{
    const bool paintFill = look.fill.isValid() && look.fill.alpha() > 0;
    const bool paintStroke = look.stroke.isValid() && look.stroke.alpha() > 0 && look.lineWidth > 0;
    if (bounds.isEmpty() || (!paintFill && !paintStroke))
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform toDevice = painter.deviceTransform();
    const bool translatedOnly = toDevice.type() <= QTransform::TxTranslate;
    // The picture kept is the card with its straight middle cut down to one column and one row
    // (its corners and edges unchanged, the sides' fractional ends where they were), stretched
    // back at the blit: a window of large cards kept megabytes of pictures that are all the
    // same colour inside.
    const CardPictureSlicing slicing = translatedOnly
        ? cardPictureSlicing(QRectF(toDevice.map(bounds.topLeft()), bounds.size() * ratio), look, ratio)
        : CardPictureSlicing { pixelsHolding(bounds.size() * ratio) };
    // A long list's card is a picture the cache cannot keep, or one that would push out most of
    // what it keeps: made afresh at every paint, it was allocated, cleared and rasterized whole
    // (tens of megabytes) though only a viewport of it shows. Drawn directly, the raster engine
    // draws only what the clip lets through.
    if (qreal(slicing.pictureSize.width()) * slicing.pictureSize.height() * 4
        > qreal(QPixmapCache::cacheLimit()) * 1024 / 2) {
        painter.save();
        painter.translate(bounds.topLeft());
        drawCardPicture(painter, QRectF(QPointF(0, 0), bounds.size()), look, paintFill, paintStroke);
        painter.restore();
        return;
    }
    const QSizeF pictured(
        bounds.width() - slicing.removedColumns / ratio, bounds.height() - slicing.removedRows / ratio);
    const QPixmap card = cardPicture(pictured, look, paintFill, paintStroke, ratio);
    if (slicing.removedColumns == 0 && slicing.removedRows == 0) {
        painter.drawPixmap(bounds.topLeft(), card);
        return;
    }
    // Three bands of columns and three of rows, in device pixels: before the middle, the
    // middle stretched over what was cut, after it.
    struct Band {
        int source, sourceExtent, target, targetExtent;
    };
    const auto bands = [](int middle, int removed, int pictureExtent) {
        if (removed == 0)
            return QList<Band> { { 0, pictureExtent, 0, pictureExtent } };
        return QList<Band> { { 0, middle, 0, middle }, { middle, 1, middle, removed + 1 },
            { middle + 1, pictureExtent - middle - 1, middle + 1 + removed, pictureExtent - middle - 1 } };
    };
    const QList<Band> columns = bands(slicing.middleColumn, slicing.removedColumns, slicing.pictureSize.width());
    const QList<Band> rows = bands(slicing.middleRow, slicing.removedRows, slicing.pictureSize.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Band& row : rows) {
        for (const Band& column : columns) {
            painter.drawPixmap(QRectF(bounds.left() + column.target / ratio, bounds.top() + row.target / ratio,
                                   column.targetExtent / ratio, row.targetExtent / ratio),
                card, QRectF(column.source, row.source, column.sourceExtent, row.sourceExtent));
        }
    }
    painter.restore();
}

} // namespace venkal
