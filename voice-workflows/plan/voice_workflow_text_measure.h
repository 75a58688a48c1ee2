#pragma once

#include <QString>

namespace venkal {

// Lengths as the plan rules count them: user-perceived characters (grapheme clusters) and
// Unicode scalar values.
qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters of the text (the whole text when it is shorter).
QString leadingGraphemes(const QString& text, qsizetype count);
qsizetype scalarCount(const QString& text);

} // namespace venkal
