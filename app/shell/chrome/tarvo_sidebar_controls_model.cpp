#include "app/shell/chrome/tarvo_sidebar_controls_model.h"

#include "app/shell/tarvo_palette.h"

namespace venkal {

TarvoSidebarIconButtonLook TarvoSidebarIconButtonLook::current(bool isSelected)
{
    const TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& values = palette.current();
    TarvoSidebarIconButtonLook look;
    look.fill = Qt::transparent;
    look.border = Qt::transparent;
    look.shadow = Qt::transparent;
    switch (palette.mode()) {
    case TarvoAppearanceMode::creative:
        look.edge = 52.0;
        look.mediumSymbol = true;
        look.symbolSize = 15.0;
        look.icon = isSelected ? values.brand : values.textSecondary;
        if (isSelected) {
            look.barHeight = 26.0;
            look.barLeadingPadding = 6.0;
        }
        break;
    case TarvoAppearanceMode::dark:
        look.icon = isSelected ? values.textPrimary : palette.sidebarSecondaryForeground();
        if (isSelected) {
            look.fill = palette.sidebarSelectionBackground();
            look.border = palette.outline();
            look.barHeight = 24.0;
            look.barLeadingPadding = 3.0;
        }
        break;
    default:
        look.icon = isSelected ? values.brandDeep : QColor(165, 168, 172);
        if (isSelected) {
            look.fill = Qt::white;
            QColor shadow = values.shadow;
            shadow.setAlphaF(shadow.alphaF() * 0.58);
            look.shadow = shadow;
        }
        break;
    }
    return look;
}

VenkalDesignChipLook VenkalDesignChipLook::current(bool isSelected)
{
    const TarvoPaletteValues& values = TarvoPalette::shared().current();
    return { isSelected ? values.neutralStrongFill : QColor(Qt::transparent), values.outline, values.textPrimary };
}

}  // namespace venkal
