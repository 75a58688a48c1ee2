#include "app/design/theme/venkal_theme_background_model.h"

#include "app/design/theme/venkal_wallpaper.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"

namespace venkal {

namespace venkal_theme {

VenkalBackgroundFamily backgroundFamily(TarvoAppearanceMode mode)
{
    switch (mode) {
    case TarvoAppearanceMode::dark:
    case TarvoAppearanceMode::sunset:
        return VenkalBackgroundFamily::dark;
    case TarvoAppearanceMode::creative:
        return VenkalBackgroundFamily::creative;
    default:
        return VenkalBackgroundFamily::light;
    }
}

VenkalColourScheme colourScheme(TarvoAppearanceMode mode)
{
    return backgroundFamily(mode) == VenkalBackgroundFamily::light ? VenkalColourScheme::light
                                                                   : VenkalColourScheme::dark;
}

}  // namespace venkal_theme

VenkalThemeBackgroundFill VenkalThemeBackgroundFill::resolve(
    TarvoAppearanceMode mode, VenkalThemeBackgroundStyle style, bool showsWallpaper)
{
    VenkalThemeBackgroundFill fill;
    if (venkal_theme::backgroundFamily(mode) != VenkalBackgroundFamily::creative) {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        fill.kind = Kind::flat;
        fill.colour = style == VenkalThemeBackgroundStyle::contentFill ? palette.content : palette.appBackgroundTop;
        return fill;
    }
    if (showsWallpaper) {
        if (const auto image = VenkalWallpaper::image(QString::fromLatin1(wallpaperName))) {
            fill.kind = Kind::wallpaper;
            fill.image = *image;
            fill.overlay = QColor(0, 0, 0);
            fill.overlay.setAlphaF(wallpaperVeilOpacity);
            return fill;
        }
    }
    const VenkalColorTokenSet& tokens = VenkalColorTokens::creative();
    fill.kind = Kind::tokenFill;
    fill.colour = tokens.bgCanvasPanel;
    fill.overlay = tokens.surfaceOverlay;
    return fill;
}

}  // namespace venkal
