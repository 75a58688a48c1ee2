#pragma once

#include <QColor>

#include <optional>

namespace venkal {

// The look of the square, icon-only sidebar button for the palette current when it is asked
// (light, dark or creative) and its selection. Read while painting; nothing is kept.
struct TarvoSidebarIconButtonLook {
    qreal edge = 54.0;
    bool mediumSymbol = false;  // Figtree medium; else semibold
    qreal symbolSize = 17.0;
    QColor fill;
    QColor border;
    QColor icon;
    // The selection bar (2 points wide) and its inset from the leading edge; none when the
    // button shows no bar.
    std::optional<qreal> barHeight;
    qreal barLeadingPadding = 0.0;
    QColor shadow;  // radius 10, 5 points down

    static constexpr qreal cornerRadius = 12.0;
    static constexpr qreal barWidth = 2.0;
    static constexpr qreal shadowRadius = 10.0;
    static constexpr qreal shadowOffsetY = 5.0;

    static TarvoSidebarIconButtonLook current(bool isSelected);
};

// The measures of a sidebar navigation row.
namespace TarvoSidebarNavRowMetrics {
inline constexpr qreal iconSize = 24.0;
inline constexpr qreal systemSymbolSize = 20.0;
inline constexpr qreal spacing = 12.0;
inline constexpr qreal leadingPadding = 12.0;
inline constexpr qreal height = 48.0;
inline constexpr qreal cornerRadius = 4.0;
inline constexpr qreal expandedWidth = 166.0;
inline constexpr qreal collapsedWidth = 48.0;
inline constexpr qreal width(bool showsLabel)
{
    return showsLabel ? expandedWidth : collapsedWidth;
}
}  // namespace TarvoSidebarNavRowMetrics

// The selectable chip of period and filter choices.
struct VenkalDesignChipLook {
    QColor fill;  // neutralStrongFill while selected, else clear
    QColor stroke;
    QColor text;
    static constexpr qreal horizontalPadding = 16.0;
    static constexpr qreal cornerRadius = 4.0;
    static VenkalDesignChipLook current(bool isSelected);
};

}  // namespace venkal
