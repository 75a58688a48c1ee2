#include "app/design/feedback/venkal_toast_model.h"

#include "app/design/venkal_design.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"

namespace venkal {

QString VenkalToastModel::glyphName() const
{
    return kind == Kind::success ? "checkmark.circle"_symbol : "xmark.circle"_symbol;
}

QColor VenkalToastModel::fill() const
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    return kind == Kind::success ? palette.success : palette.danger;
}

QColor VenkalToastModel::foreground()
{
    if (TarvoPalette::shared().mode() == TarvoAppearanceMode::creative)
        return VenkalDesign::Palette::ink();
    return QColor(255, 255, 255);
}

void VenkalToastModel::dismiss() const
{
    if (onDismiss)
        onDismiss();
}

}  // namespace venkal
