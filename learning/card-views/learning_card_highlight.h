#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <array>

namespace venkal {

enum class TarvoAppearanceMode;

// A run of UTF-16 code units of a text.
struct LearningCardTextRange {
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    bool operator==(const LearningCardTextRange&) const = default;
};

// How the card views mark a card's expressions in a text, in a colour that stays readable on
// every card surface.
namespace LearningCardHighlight {

// Where the expressions occur in the text (exact code units, no locale), only where an
// occurrence begins and ends on character (grapheme) boundaries; overlapping and touching
// runs merged; ascending. The order of the expressions does not matter.
QList<LearningCardTextRange> ranges(const QStringList& expressions, const QString& text);

// The layout formats of the highlighted runs: the focus colour, Figtree semibold at 14 pt.
QList<QTextLayout::FormatRange> formats(const QStringList& expressions, const QString& text, TarvoAppearanceMode mode);

// The four opaque surfaces a highlight must stand out against in the mode.
std::array<QColor, 4> contrastSurfaces(TarvoAppearanceMode mode);
// The first of 101 steps from the brand colour to the primary text colour that reaches 4.5:1
// against all four surfaces (the text colour when none does); kept per mode.
QColor focusColor(TarvoAppearanceMode mode);

// WCAG's contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& first, const QColor& second);

} // namespace LearningCardHighlight

} // namespace venkal
