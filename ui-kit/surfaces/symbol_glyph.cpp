#include "ui-kit/surfaces/symbol_glyph.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace venkal {

namespace {

QPainterPath glyphPath(const QFont& font, char32_t codepoint) {
    QPainterPath path;
    path.addText(QPointF(0.0, 0.0), font, QString::fromUcs4(&codepoint, 1));
    return path;
}

}  // namespace

QRectF symbolGlyphInk(const QFont& font, char32_t codepoint) {
    return glyphPath(font, codepoint).boundingRect();
}

void drawSymbolGlyph(QPainter& painter, const QRectF& frame, const QFont& font, char32_t codepoint,
                     const QColor& colour) {
    const QPainterPath path = glyphPath(font, codepoint);
    const QRectF ink = path.boundingRect();
    if (ink.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(frame.center() - ink.center());
    painter.fillPath(path, colour);
    painter.restore();
}

}  // namespace venkal
