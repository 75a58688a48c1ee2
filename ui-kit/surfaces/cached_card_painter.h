#pragma once

#include <QColor>
#include <QMarginsF>
#include <QSize>

class QPainter;
class QRectF;

namespace venkal {

// How a card's corners are shaped: a circular arc (QPainter's rounded rectangle) or the
// continuous corner of continuousRoundedRect.
enum class CardCornerShape { circular, continuous };

// One card picture: its corners, fill and outline. An invalid or transparent colour skips
// that layer, so a card can be drawn as its fill alone or its outline alone.
struct CachedCardLook {
    qreal radius = 12.0;
    QColor fill;
    QColor stroke;
    qreal lineWidth = 1.0;
    CardCornerShape corners = CardCornerShape::circular;
    // How far the shape lies inside the bounds (a hairline set half a pixel in, say); the
    // bounds themselves, not the shape, decide whether the picture is sliced.
    QMarginsF inset;
};

// The picture kept for a card whose bounds start at `deviceBounds` (device pixels): the card
// with the straight middle of its sides cut out, `removedColumns` columns after
// `middleColumn` and `removedRows` rows after `middleRow`; that column and row are stretched
// back over what was cut. None cut (the whole card) when it starts between two device
// pixels or is too small to have a straight middle.
struct CardPictureSlicing {
    QSize pictureSize;
    int middleColumn = 0;
    int removedColumns = 0;
    int middleRow = 0;
    int removedRows = 0;
};
CardPictureSlicing cardPictureSlicing(const QRectF& deviceBounds, const CachedCardLook& look, qreal ratio);

// Draws a rounded card filling `bounds` from a picture kept in QPixmapCache per size, look
// and pixel ratio (its corners and edges, the straight middle stretched: see above). Rasterizing an anti-aliased rounded fill and outline costs far more than
// blitting it (the raster engine hands tall fills to its thread pool and waits), and cards
// repaint often at an unchanged size; a changed colour (a palette switch) is a new picture.
// The outline lies inside `bounds`, as paintRoundedSurface draws it. A card whose picture would
// take more than half the cache is drawn directly instead, clipped to what shows.
void paintCachedCard(QPainter& painter, const QRectF& bounds, const CachedCardLook& look);

}  // namespace venkal
