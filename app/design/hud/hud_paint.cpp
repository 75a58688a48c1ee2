#include "app/design/hud/hud_paint.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/tracked_text.h"

#include <QPainter>

namespace venkal::HUDPaint {

QFont figtree(Face face, qreal pixelSize)
{
    QFont::Weight weight = QFont::Normal;
    switch (face) {
    case Face::regular: weight = QFont::Normal; break;
    case Face::medium: weight = QFont::Medium; break;
    case Face::semibold: weight = QFont::DemiBold; break;
    case Face::bold: weight = QFont::Bold; break;
    }
    return VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(weight), pixelSize);
}

void surfaceCard(QPainter& painter, const QRectF& rect, qreal radius, const QColor& stroke)
{
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QColor& layer : VenkalControlLook::hudSurfaceLayers())
        painter.fillPath(shape, layer);
    painter.restore();
    paintRoundedSurface(painter, rect, radius, QColor(), stroke);
}

void symbol(QPainter& painter, const QRectF& frame, const QString& name, qreal pixelSize, QFont::Weight weight,
    const QColor& colour)
{
    VenkalControlLook::Symbol glyph = VenkalControlLook::symbol(name, pixelSize);
    if (glyph.font.family().isEmpty() || glyph.codepoint == 0)
        return;
    glyph.font.setWeight(weight);
    drawSymbolGlyph(painter, frame, glyph.font, glyph.codepoint, colour);
}

void text(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
    int maxLines, qreal minimumScale, Qt::Alignment alignment)
{
    TrackedTextStyle style;
    style.font = font;
    style.maxLines = maxLines;
    style.minimumScale = minimumScale;
    style.alignment = alignment;
    TrackedTextLayout(text, style).draw(painter, rect, colour);
}

qreal textHeight(const QString& text, const QFont& font, qreal width, int maxLines)
{
    TrackedTextStyle style;
    style.font = font;
    style.maxLines = maxLines;
    return TrackedTextLayout(text, style).sizeForWidth(width).height();
}

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

bool isLightPalette()
{
    return TarvoPalette::shared().mode() == TarvoAppearanceMode::light;
}

} // namespace venkal::HUDPaint
