#pragma once

#include "app/shell/tarvo_appearance_mode.h"

#include <QColor>
#include <QImage>

namespace venkal {

// Which surface of the palette a page or sheet background fills with.
enum class VenkalThemeBackgroundStyle { canvas, canvasToContent, contentFill };

enum class VenkalBackgroundFamily { light, dark, creative };
enum class VenkalColourScheme { light, dark };

namespace venkal_theme {
// The background family and colour scheme each appearance belongs to.
VenkalBackgroundFamily backgroundFamily(TarvoAppearanceMode mode);
VenkalColourScheme colourScheme(TarvoAppearanceMode mode);
}  // namespace venkal_theme

// What a themed background draws: a flat colour of the current palette, the creative
// wallpaper under a black veil, or the creative token fill under its overlay.
struct VenkalThemeBackgroundFill {
    enum class Kind { flat, wallpaper, tokenFill };
    Kind kind = Kind::flat;
    QColor colour;   // flat: the fill; tokenFill: the base colour
    QColor overlay;  // wallpaper: black at 0.18; tokenFill: the token set's overlay
    QImage image;    // wallpaper only

    static constexpr qreal wallpaperVeilOpacity = 0.18;
    static constexpr const char* wallpaperName = "wallpaper_creative";

    // The family comes from `mode`, a flat colour from the palette current at the call. The
    // wallpaper is looked up only when the family is creative and `showsWallpaper` is true.
    static VenkalThemeBackgroundFill resolve(
        TarvoAppearanceMode mode, VenkalThemeBackgroundStyle style, bool showsWallpaper);
};

}  // namespace venkal
