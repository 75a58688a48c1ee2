#include "ui-kit/cached_card_painter.h"

#include "ui-kit/continuous_rounded_rect.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPixmapCache>
#include <QRectF>
#include <QString>

namespace venkal {

namespace {

void drawCardPicture(QPainter& into, const QRectF& shape, const CachedCardLook& look, bool paintFill, bool paintStroke)
{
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

} // namespace

void paintCachedCard(QPainter& painter, const QRectF& bounds, const CachedCardLook& look)
{
    const bool paintFill = look.fill.isValid() && look.fill.alpha() > 0;
    const bool paintStroke = look.stroke.isValid() && look.stroke.alpha() > 0 && look.lineWidth > 0;
    if (bounds.isEmpty() || (!paintFill && !paintStroke))
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A long list's card is a picture the cache cannot keep, or one that would push out most of
    // what it keeps: made afresh at every paint, it was allocated, cleared and rasterized whole
    // (tens of megabytes) though only a viewport of it shows. Drawn directly, the raster engine
    // draws only what the clip lets through.
    const QSizeF pixels = bounds.size() * ratio;
    if (pixels.width() * pixels.height() * 4 > qreal(QPixmapCache::cacheLimit()) * 1024 / 2) {
        painter.save();
        painter.translate(bounds.topLeft());
        drawCardPicture(painter, QRectF(QPointF(0, 0), bounds.size()), look, paintFill, paintStroke);
        painter.restore();
        return;
    }
    const QString key = QStringLiteral("venkal-card:%1x%2:%3:%4:%5:%6:%7:%8")
                            .arg(bounds.width())
                            .arg(bounds.height())
                            .arg(look.radius)
                            .arg(paintFill ? look.fill.rgba() : 0u, 0, 16)
                            .arg(paintStroke ? look.stroke.rgba() : 0u, 0, 16)
                            .arg(paintStroke ? look.lineWidth : 0.0)
                            .arg(int(look.corners))
                            .arg(ratio);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        card = QPixmap((bounds.size() * ratio).toSize());
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter into(&card);
        drawCardPicture(into, QRectF(QPointF(0, 0), bounds.size()), look, paintFill, paintStroke);
        into.end();
        QPixmapCache::insert(key, card);
    }
    painter.drawPixmap(bounds.topLeft(), card);
}

} // namespace venkal
