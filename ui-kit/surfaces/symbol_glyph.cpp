#include "ui-kit/surfaces/symbol_glyph.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

namespace venkal {

namespace {

// The glyph's outline as the font's character map names it. A lone icon code point has nothing
// to shape: laying it out as text gives the same outline, but the text shaper first copies the
// icon font's substitution and positioning tables into memory (some 60 KiB for each size drawn,
// kept while the size is in use). A code point the icon font lacks is laid out as text, where
// the fallback fonts can serve it.
QPainterPath glyphPath(const QFont& font, char32_t codepoint) {
    const QString text = QString::fromUcs4(&codepoint, 1);
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(text);
        if (glyphs.size() == 1 && glyphs.front() != 0) {
            return raw.pathForGlyph(glyphs.front());
        }
    }
    QPainterPath path;
    path.addText(QPointF(0.0, 0.0), font, text);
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
