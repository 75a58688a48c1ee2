#include "ui-kit/surfaces/symbol_glyph.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <optional>

namespace venkal {

namespace {

// The glyph the font's character map gives the code point; none when the font lacks it.
std::optional<quint32> mappedGlyph(const QRawFont& raw, char32_t codepoint) {
    if (!raw.isValid()) {
        return std::nullopt;
    }
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&codepoint, 1));
    if (glyphs.size() != 1 || glyphs.front() == 0) {
        return std::nullopt;
    }
    return glyphs.front();
}

// The glyph's outline as the font's character map names it. A lone icon code point has nothing
// to shape: laying it out as text gives the same outline, but the text shaper first copies the
// icon font's substitution and positioning tables into memory (some 60 KiB for each size drawn,
// kept while the size is in use). A code point the icon font lacks is laid out as text, where
// the fallback fonts can serve it.
QPainterPath glyphPath(const QFont& font, char32_t codepoint) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (const std::optional<quint32> glyph = mappedGlyph(raw, codepoint)) {
        return raw.pathForGlyph(*glyph);
    }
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

bool drawCentredSymbolCharacter(QPainter& painter, const QRectF& room, char32_t codepoint) {
    const QRawFont raw = QRawFont::fromFont(painter.font());
    const std::optional<quint32> glyph = mappedGlyph(raw, codepoint);
    if (!glyph) {
        return false;
    }
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32> {*glyph});
    const qreal advance = advances.isEmpty() ? 0.0 : advances.front().x();
    if (advance > room.width()) {
        return false;
    }
    // One line of text: its box is the font's ascent and descent high and the glyph's advance
    // wide, and its baseline lies an ascent below the box's top.
    const qreal lineHeight = raw.ascent() + raw.descent();
    const QPointF baseline(room.x() + (room.width() - advance) / 2,
                           room.y() + (room.height() - lineHeight) / 2 + raw.ascent());
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({*glyph});
    run.setPositions({QPointF(0.0, 0.0)});
    painter.drawGlyphRun(baseline, run);
    return true;
}

}  // namespace venkal
