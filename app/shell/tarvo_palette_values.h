#pragma once

#include <QColor>

namespace venkal {

// One complete palette of the shell, in its fixed field order. TarvoPalette holds three.
struct TarvoPaletteValues {
    QColor appBackgroundTop;
    QColor appBackgroundBottom;
    QColor sidebar;
    QColor content;
    QColor panel;
    QColor card;
    QColor outline;
    QColor highlightStroke;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor textOnAccent;
    QColor success;
    QColor brand;
    QColor brandDeep;
    QColor brandSoft;
    QColor brandStroke;
    QColor neutralFill;
    QColor neutralStrongFill;
    QColor sidebarCard;
    QColor subtleSurface;
    QColor warning;
    QColor warningSoft;
    QColor danger;
    QColor dangerSoft;
    QColor shadow;
    QColor graphGrid;
    QColor tooltipBackground;
    QColor tooltipOutline;

    bool operator==(const TarvoPaletteValues&) const = default;
};

} // namespace venkal
