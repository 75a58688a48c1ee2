#include "app/design/controls/surfaces/venkal_control_look.h"

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_design.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QObject>
#include <QScrollBar>

namespace venkal::VenkalControlLook {

namespace {

const TarvoPaletteValues& currentPaletteValues() {
    return TarvoPalette::shared().current();
}

QFont::Weight qtWeight(Weight weight) {
    switch (weight) {
    case Weight::regular:
        return QFont::Normal;
    case Weight::medium:
        return QFont::Medium;
    case Weight::semibold:
        return QFont::DemiBold;
    }
    return QFont::Normal;
}

}  // namespace

bool isCreative() {
    return TarvoPalette::shared().mode() == TarvoAppearanceMode::creative;
}

QColor content() {
    return currentPaletteValues().content;
}

QColor outline() {
    return currentPaletteValues().outline;
}

QColor textPrimary() {
    return currentPaletteValues().textPrimary;
}

QColor textSecondary() {
    return currentPaletteValues().textSecondary;
}

QColor textTertiary() {
    return currentPaletteValues().textTertiary;
}

QColor subtleSurface() {
    return currentPaletteValues().subtleSurface;
}

QColor card() {
    return currentPaletteValues().card;
}

QColor neutralFill() {
    return currentPaletteValues().neutralFill;
}

QColor danger() {
    return currentPaletteValues().danger;
}

QColor warning() {
    return currentPaletteValues().warning;
}

QColor accentWords() {
    return currentPaletteValues().textOnAccent;
}

QColor warningOn(const QColor& surface) {
    return colour_contrast::legibleOn(warning(), surface);
}

QColor accentFill() {
    return colour_contrast::legibleOn(currentPaletteValues().brand, accentWords());
}

QColor brandDefault() {
    return VenkalColorTokens::current().brandDefault;
}

QColor keycapFill() {
    return TarvoPalette::shared().keycapFill();
}

QColor keycapLabel() {
    return TarvoPalette::shared().keycapLabel();
}

QColor inputSurface() {
    return TarvoPalette::shared().inputSurface();
}

QColor inputOutline() {
    return TarvoPalette::shared().inputOutline();
}

QColor modalSubtitle() {
    return TarvoPalette::shared().modalSubtitle();
}

QColor editableAccent() {
    // The dark palette's brand is too bright for a caret on its surfaces: it takes the deep
    // brand colour; light and creative take the brand itself.
    return TarvoPalette::shared().mode() == TarvoAppearanceMode::dark ? currentPaletteValues().brandDeep : currentPaletteValues().brand;
}

QColor focusRing() {
    return currentPaletteValues().brand;
}

VenkalButtonPaletteColours buttonColours() {
    const TarvoPalette& palette = TarvoPalette::shared();
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    return VenkalButtonPaletteColours{palette.primaryActionBackground(),
                                      palette.primaryActionForeground(),
                                      currentPaletteValues().textPrimary,
                                      currentPaletteValues().neutralFill,
                                      tokens.onMediaFill,
                                      tokens.onMediaLabel,
                                      VenkalDesign::Palette::ink()};
}

std::vector<QColor> hudSurfaceLayers() {
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    return {tokens.bgCanvasPanel, tokens.surfaceOverlay};
}

std::vector<QColor> modalBackdropLayers() {
    if (isCreative()) {
        const VenkalColorTokenSet& creative = VenkalColorTokens::creative();
        return {creative.bgCanvasPanel, creative.surfaceOverlay};
    }
    return {currentPaletteValues().content};
}

QFont figtree(Weight weight, qreal pixelSize) {
    return VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(qtWeight(weight)), pixelSize);
}

QFont sourceSerif(Weight weight, qreal pixelSize) {
    return VenkalTypography::faceFont(VenkalTypography::sourceSerifFaceName(qtWeight(weight)), pixelSize);
}

QFont filterControlFont() {
    return VenkalTypography::font(VenkalTextStyle::filterControl);
}

QFont textViewFont(qreal pixelSize) {
    return VenkalTypography::textViewFont(pixelSize, PlatformFontWeight::regular);
}

Symbol symbol(const QString& name, qreal pixelSize) {
    const std::optional<VenkalSymbolGlyph> glyph = VenkalSymbolCatalog::shared().glyph(name);
    if (!glyph || glyph->kind != VenkalSymbolGlyph::Kind::fontGlyph) {
        return {};
    }
    QFont font(QString::fromLatin1(VenkalSymbolCatalog::fontFamily));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return {font, glyph->codePoint};
}

void onAppearanceChange(QObject* context, std::function<void()> action) {
    QObject::connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, context, std::move(action));
}

QColor scrollThumb() {
    QColor thumb = textPrimary();
    thumb.setAlphaF(0.32f);
    return thumb;
}

void followAppearanceScrollBar(QScrollBar& bar) {
    OverlayScrollBar::apply(bar, scrollThumb());
    onAppearanceChange(&bar, [&bar] { OverlayScrollBar::apply(bar, scrollThumb()); });
}

}  // namespace venkal::VenkalControlLook
