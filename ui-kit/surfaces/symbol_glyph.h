#pragma once

#include <QRectF>

class QColor;
class QFont;
class QPainter;

namespace venkal {

// Draws one glyph of an icon font (the font and code point come from the symbol catalog),
// centred on its own ink, not on the font's ascent and descent: icon fonts rarely centre
// their glyphs in the line box.
void drawSymbolGlyph(QPainter& painter, const QRectF& frame, const QFont& font, char32_t codepoint,
                     const QColor& colour);

// The ink rectangle of the glyph at the origin of its baseline.
QRectF symbolGlyphInk(const QFont& font, char32_t codepoint);

// Draws one character of the painter's font, in its pen, where QPainter::drawText(room,
// Qt::AlignCenter, ...) puts it (its advance and line box centred in the room), without laying
// it out as text. False, and nothing drawn, when the font lacks the character or its advance is
// wider than the room: the caller lays it out as text then.
bool drawCentredSymbolCharacter(QPainter& painter, const QRectF& room, char32_t codepoint);

}  // namespace venkal
