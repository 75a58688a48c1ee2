#include "app/shell/tarvo_palette.h"

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_design.h"
#include "ui-kit/surfaces/behind_glass.h"
#include "ui-kit/surfaces/colour_contrast.h"

namespace venkal {

namespace {

QColor opacityScaled(QColor colour, qreal factor)
{
    colour.setAlphaF(float(colour.alphaF() * factor));
    return colour;
}

const QColor paletteWhite = venkalRgb(0xFFFFFF);
const QColor paletteClear = QColor(Qt::transparent);

} // namespace

TarvoAppearanceMode TarvoPalette::folded(TarvoAppearanceMode mode)
{
    switch (mode) {
    case TarvoAppearanceMode::dark:
    case TarvoAppearanceMode::sunset:
        return TarvoAppearanceMode::dark;
    case TarvoAppearanceMode::creative:
        return TarvoAppearanceMode::creative;
    case TarvoAppearanceMode::atelier:
    case TarvoAppearanceMode::nimbus:
    case TarvoAppearanceMode::light:
    case TarvoAppearanceMode::peach:
    case TarvoAppearanceMode::mosaic:
        return TarvoAppearanceMode::light;
    }
    return TarvoAppearanceMode::light;
}

const TarvoPaletteValues& TarvoPalette::light()
{
    static const TarvoPaletteValues values = [] {
        const VenkalColorTokenSet& t = VenkalColorTokens::light();
        const QColor ink = VenkalDesign::Palette::ink();
        return TarvoPaletteValues {
            .appBackgroundTop = t.bgCanvas,
            .appBackgroundBottom = t.bgCanvas,
            .sidebar = t.bgCanvas,
            .content = t.bgCanvas,
            .panel = t.bgCanvas,
            .card = t.bgCanvasTinted,
            .outline = t.borderDefault,
            .highlightStroke = paletteClear,
            .textPrimary = venkalRgb(0x1B1B1B),
            .textSecondary = t.textSecondary,
            .textTertiary = t.textMuted,
            .textOnAccent = paletteWhite,
            .success = t.stateSuccess,
            .brand = ink,
            .brandDeep = ink,
            .brandSoft = venkalRgb(0xF2F2F7),
            .brandStroke = ink,
            .neutralFill = t.fillSubtle,
            .neutralStrongFill = t.fillStrong,
            .sidebarCard = t.fillSubtle,
            .subtleSurface = t.bgCanvasTinted,
            .warning = t.stateWarning,
            .warningSoft = venkalRgb(0xF8F0DE),
            .danger = t.stateError,
            .dangerSoft = venkalRgb(0xF7E9E8),
            .shadow = paletteClear,
            .graphGrid = venkalRgb(0xECEAE5),
            .tooltipBackground = venkalRgb(0x101113, 0.98),
            .tooltipOutline = venkalRgb(0x2A2B2F),
        };
    }();
    return values;
}

const TarvoPaletteValues& TarvoPalette::dark()
{
    // The surfaces are opaque: their translucent tokens are composited over the canvas once.
    static const TarvoPaletteValues values = [] {
        const VenkalColorTokenSet& t = VenkalColorTokens::dark();
        const auto overCanvas = [&t](const QColor& token) { return composited(token, t.bgCanvas); };
        return TarvoPaletteValues {
            .appBackgroundTop = t.bgCanvas,
            .appBackgroundBottom = t.bgCanvas,
            .sidebar = t.bgCanvas,
            .content = overCanvas(t.surfaceSubtle),
            .panel = overCanvas(t.surfaceDefault),
            .card = overCanvas(t.surfaceElevated),
            .outline = t.borderDefault,
            .highlightStroke = opacityScaled(paletteWhite, 0.04),
            .textPrimary = paletteWhite,
            .textSecondary = t.textSecondary,
            .textTertiary = t.textMuted,
            .textOnAccent = venkalRgb(0x050505),
            .success = t.stateSuccess,
            .brand = t.brandDefault,
            .brandDeep = t.brandDefault,
            .brandSoft = t.brandSubtle,
            .brandStroke = t.borderStrong,
            .neutralFill = overCanvas(t.fillSubtle),
            .neutralStrongFill = overCanvas(t.fillStrong),
            .sidebarCard = overCanvas(t.fillSubtle),
            .subtleSurface = overCanvas(t.bgCanvasTinted),
            .warning = t.stateWarning,
            .warningSoft = venkalRgb(0x312314),
            .danger = t.stateError,
            .dangerSoft = venkalRgb(0x382426),
            .shadow = paletteClear,
            .graphGrid = venkalRgb(0x2C2F35),
            .tooltipBackground = venkalRgb(0x1A1C21, 0.99),
            .tooltipOutline = venkalRgb(0x3A3D44),
        };
    }();
    return values;
}

const TarvoPaletteValues& TarvoPalette::creative()
{
    static const TarvoPaletteValues values = [] {
        const VenkalColorTokenSet& t = VenkalColorTokens::creative();
        return TarvoPaletteValues {
            .appBackgroundTop = t.bgCanvas,
            .appBackgroundBottom = t.bgCanvas,
            .sidebar = t.bgCanvas,
            .content = t.bgCanvas,
            .panel = t.bgCanvas,
            .card = t.bgCanvasTinted,
            .outline = t.borderDefault,
            .highlightStroke = t.borderSubtle,
            .textPrimary = t.textPrimary,
            .textSecondary = t.textSecondary,
            .textTertiary = t.textMuted,
            .textOnAccent = t.brandOnBrand,
            .success = t.stateSuccess,
            .brand = t.brandDefault,
            .brandDeep = t.brandDefault,
            .brandSoft = t.brandSubtle,
            .brandStroke = t.borderStrong,
            .neutralFill = t.fillSubtle,
            .neutralStrongFill = t.fillStrong,
            .sidebarCard = t.fillSubtle,
            .subtleSurface = t.bgCanvasTinted,
            .warning = t.stateWarning,
            .warningSoft = venkalRgb(0xFEEE77),
            .danger = t.stateError,
            .dangerSoft = venkalRgb(0xFBE8E8),
            .shadow = venkalRgb(0x202122, 0.045),
            .graphGrid = t.borderSubtle,
            .tooltipBackground = t.surfaceOverlay,
            .tooltipOutline = t.borderDefault,
        };
    }();
    return values;
}

const TarvoPaletteValues& TarvoPalette::valuesFor(TarvoAppearanceMode mode)
{
    switch (folded(mode)) {
    case TarvoAppearanceMode::dark:
        return dark();
    case TarvoAppearanceMode::creative:
        return creative();
    default:
        return light();
    }
}

TarvoPalette& TarvoPalette::shared()
{
    static TarvoPalette palette;
    return palette;
}

void TarvoPalette::apply(TarvoAppearanceMode mode)
{
    const TarvoAppearanceMode next = folded(mode);
    if (next == m_mode)
        return;
    m_mode = next;
    emit appearanceModeDidChange();
}

QColor TarvoPalette::appBackgroundTop() const
{
    return current().appBackgroundTop;
}

// Each named colour: one choice per palette family, in the order light, dark, creative.
#define VENKAL_BY_MODE(lightValue, darkValue, creativeValue)                                                     \
    switch (m_mode) {                                                                                          \
    case TarvoAppearanceMode::dark:                                                                            \
        return darkValue;                                                                                      \
    case TarvoAppearanceMode::creative:                                                                        \
        return creativeValue;                                                                                  \
    default:                                                                                                   \
        return lightValue;                                                                                     \
    }

QColor TarvoPalette::sidebarSelectionBackground() const
{
    VENKAL_BY_MODE(light().card, dark().sidebarCard, creative().card)
}

QColor TarvoPalette::sidebarSecondaryForeground() const
{
    VENKAL_BY_MODE(light().textSecondary, dark().textTertiary, creative().textSecondary)
}

QColor TarvoPalette::outline() const
{
    VENKAL_BY_MODE(paletteClear, dark().outline, creative().outline)
}

QColor TarvoPalette::highlightStroke() const
{
    VENKAL_BY_MODE(paletteClear, dark().highlightStroke, creative().highlightStroke)
}

QColor TarvoPalette::success() const
{
    VENKAL_BY_MODE(light().success, venkalRgb(0x2FA36F), venkalRgb(0xB4D4B4))
}

QColor TarvoPalette::primaryActionBackground() const
{
    // Dark mirrors light: the primary button is the text colour with the canvas's ink on it,
    // as the key caps are. A dark-grey fill (the strong neutral) could not be told from the
    // gray buttons' near-black beside it.
    VENKAL_BY_MODE(light().textPrimary, dark().textPrimary, VenkalColorTokens::creative().onMediaFill)
}

QColor TarvoPalette::primaryActionForeground() const
{
    VENKAL_BY_MODE(light().textOnAccent, dark().textOnAccent, creative().textOnAccent)
}

QColor TarvoPalette::keycapFill() const
{
    VENKAL_BY_MODE(light().textPrimary, dark().textPrimary, VenkalColorTokens::creative().onMediaFill)
}

QColor TarvoPalette::keycapLabel() const
{
    VENKAL_BY_MODE(light().textOnAccent, dark().appBackgroundTop, VenkalColorTokens::creative().onMediaLabel)
}

QColor TarvoPalette::inputSurface() const
{
    VENKAL_BY_MODE(light().subtleSurface, dark().card, creative().card)
}

QColor TarvoPalette::inputOutline() const
{
    VENKAL_BY_MODE(opacityScaled(light().textPrimary, 0.18), opacityScaled(dark().outline, 0.94), opacityScaled(creative().outline, 0.94))
}

QColor TarvoPalette::modalSubtitle() const
{
    VENKAL_BY_MODE(light().textSecondary, dark().textSecondary, opacityScaled(paletteWhite, 0.75))
}

VenkalBackgroundStyle TarvoPalette::tutorialCardBackground() const
{
    switch (m_mode) {
    case TarvoAppearanceMode::dark:
        return VenkalDesign::tutorialGradientDark();
    case TarvoAppearanceMode::creative:
        return VenkalColorTokens::creative().bgCanvasTinted;
    default:
        return VenkalDesign::tutorialGradient();
    }
}

QColor TarvoPalette::hudBackground() const
{
    VENKAL_BY_MODE(light().panel, opacityScaled(dark().card, 0.99), opacityScaled(creative().panel, 0.99))
}

QColor TarvoPalette::hudLightRecordingSurface() const
{
    VENKAL_BY_MODE(light().panel, dark().panel, venkalRgb(0xEAF1FC, 0.994))
}

QColor TarvoPalette::hudStatusBackground() const
{
    const VenkalColorTokenSet& tokens = VenkalColorTokens::forMode(m_mode);
    return composited(tokens.surfaceOverlay, tokens.bgCanvas);
}

QColor TarvoPalette::hudLightAccent() const
{
    return current().brand;
}

QColor TarvoPalette::hudLightSecondaryAccent() const
{
    VENKAL_BY_MODE(light().textSecondary, dark().textSecondary, venkalRgb(0xD9E5FF))
}

QColor TarvoPalette::hudLightOutline() const
{
    return m_mode == TarvoAppearanceMode::creative ? venkalRgb(0xB9C9EE, 0.92) : outline();
}

QColor TarvoPalette::hudLightAccentOutline() const
{
    VENKAL_BY_MODE(paletteClear, dark().brandStroke, venkalRgb(0x9FB7E7, 0.88))
}

QColor TarvoPalette::hudRecordingTitle() const
{
    VENKAL_BY_MODE(light().textPrimary, dark().textPrimary, venkalRgb(0xF7FAFF))
}

QColor TarvoPalette::hudRecordingIconButtonBackground() const
{
    VENKAL_BY_MODE(light().brandSoft, dark().neutralStrongFill, creative().neutralStrongFill)
}

QColor TarvoPalette::hudProcessingLabel() const
{
    VENKAL_BY_MODE(light().textOnAccent, dark().textPrimary, creative().textPrimary)
}

QColor TarvoPalette::hudSurfacePlaceholder() const
{
    VENKAL_BY_MODE(opacityScaled(light().textTertiary, 0.84), opacityScaled(dark().textSecondary, 0.82),
        opacityScaled(creative().textSecondary, 0.68))
}

QColor TarvoPalette::hudBadgeForeground() const
{
    // The badge's fill is the soft brand tint in every appearance, a light one even in the dark:
    // only the deep ink reads on it (the brand's blue came to about 2.3:1 there).
    return light().brandDeep;
}

QColor TarvoPalette::hudIconButtonBackground() const
{
    return current().neutralStrongFill;
}

QColor TarvoPalette::hudIconButtonOutline() const
{
    return m_mode == TarvoAppearanceMode::creative ? paletteClear : outline();
}

QColor TarvoPalette::hudFieldBackground() const
{
    VENKAL_BY_MODE(light().panel, opacityScaled(dark().neutralFill, 0.98), venkalRgb(0xF7FAFF, 0.96))
}

QColor TarvoPalette::hudFieldOutline() const
{
    return m_mode == TarvoAppearanceMode::creative ? venkalRgb(0xC9CED8, 0.94) : outline();
}

QColor TarvoPalette::hudResultCardBackground() const
{
    VENKAL_BY_MODE(light().card, opacityScaled(dark().card, 0.94), venkalRgb(0xF8FAFE, 0.985))
}

QColor TarvoPalette::hudResultCardOutline() const
{
    return m_mode == TarvoAppearanceMode::creative ? venkalRgb(0xCCD8F0, 0.82) : outline();
}

QColor TarvoPalette::hudSurfaceShown(const QColor& fill) const
{
    // A see-through panel shows what lies behind it, which the program does not choose: its
    // surface is estimated over the lightest of what a screen may show there, where light words
    // read worst (over black, words chosen on it fell under the floor over the wallpaper).
    const QColor ground = colour_contrast::composedOver(current().panel, behind_glass::veiledWallpaper());
    const QColor panel = colour_contrast::composedOver(hudBackground(), ground);
    return colour_contrast::composedOver(fill, panel);
}

QColor TarvoPalette::hudWordsOn(const QColor& surface) const
{
    const QColor words = current().textPrimary;
    return colour_contrast::ratio(words, surface) >= colour_contrast::textFloor ? words : VenkalColorTokens::forMode(m_mode).textInverse;
}

QColor TarvoPalette::hudDetailOn(const QColor& surface) const
{
    return colour_contrast::legibleOn(current().textSecondary, surface);
}

QColor TarvoPalette::hudStatusIconBackground() const
{
    return current().neutralStrongFill;
}

QColor TarvoPalette::hudStatusIconForeground() const
{
    return current().brandDeep;
}

QColor TarvoPalette::hudStatusTitle() const
{
    return current().textPrimary;
}

QColor TarvoPalette::hudStatusCloseForeground() const
{
    return current().textPrimary;
}

QColor TarvoPalette::hudToastBackground() const
{
    VENKAL_BY_MODE(light().card, dark().card, venkalRgb(0xF8FAFE, 0.98))
}

std::array<QColor, 3> TarvoPalette::hudProgressGradient() const
{
    switch (m_mode) {
    case TarvoAppearanceMode::dark:
        return { opacityScaled(dark().brand, 0.92), opacityScaled(dark().textSecondary, 0.82), opacityScaled(dark().textTertiary, 0.74) };
    case TarvoAppearanceMode::creative:
        return { venkalRgb(0xD9E5FF, 0.98), venkalRgb(0x3366CC, 0.34), venkalRgb(0xE8EFFD, 0.94) };
    default:
        return { light().brand, light().brand, light().brand };
    }
}

#undef VENKAL_BY_MODE

} // namespace venkal

#include "moc_tarvo_palette.cpp"
