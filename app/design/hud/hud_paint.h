#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace venkal {

// Painting steps the HUD views share: the HUD surface inside a rounded card, a symbol from the
// catalog, one line of plain text, and the theme's Figtree faces at pixel sizes. Colours are
// read by the caller from the palette at paint time.
namespace HUDPaint {

enum class Face { regular, medium, semibold, bold };
QFont figtree(Face face, qreal pixelSize);

// The HUD surface layers clipped to a continuous rounded rectangle, stroked 1 px inside it.
void surfaceCard(QPainter& painter, const QRectF& rect, qreal radius, const QColor& stroke);
// A symbol of the catalog centred in `frame`; nothing for a name the catalog lacks.
void symbol(QPainter& painter, const QRectF& frame, const QString& name, qreal pixelSize, QFont::Weight weight,
    const QColor& colour);
// Plain text (never markup) on at most `maxLines` lines, shrinking to `minimumScale` before
// eliding with "…".
void text(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
    int maxLines = 1, qreal minimumScale = 1.0, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// The height `text` takes wrapped at `width` under the line limit.
qreal textHeight(const QString& text, const QFont& font, qreal width, int maxLines = 0);
QColor withOpacity(QColor colour, qreal opacity);
// True in the light family of appearance modes.
bool isLightPalette();

} // namespace HUDPaint

} // namespace venkal
