#pragma once

#include <QTextOption>

class QFont;
class QString;
class QTextLayout;

namespace venkal::text_lines {

// Lays out the lines of a layout whose text, font and options are set, at `width` (at least one
// pixel, so a zero width still gives lines), each placed under the one before with `spacing`
// between, up to `maxLines` (0: every line); the height they take, unrounded.
qreal layOut(QTextLayout& layout, qreal width, qreal spacing = 0, int maxLines = 0);

// The height of `text` in `font` wrapped at `width` as `wrap` breaks it; a "\n" breaks the line
// (QTextLayout itself breaks only at line separators). Unrounded; 0 for an empty text.
qreal wrappedHeight(const QString& text, const QFont& font, qreal width, QTextOption::WrapMode wrap);

} // namespace venkal::text_lines
