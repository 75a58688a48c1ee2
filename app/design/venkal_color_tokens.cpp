#include "app/design/venkal_color_tokens.h"

#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"

namespace venkal {

QColor venkalRgb(unsigned rgb, qreal opacity)
{
    QColor colour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    colour.setAlphaF(float(opacity));
    return colour;
}

QColor composited(const QColor& top, const QColor& base)
{
    if (!top.isValid() || !base.isValid())
        return top;
    const QColor upper = top.toRgb();
    const QColor lower = base.toRgb();
    const double alpha = upper.alphaF();
    const auto blend = [alpha](double over, double under) { return over * alpha + under * (1.0 - alpha); };
    return QColor::fromRgbF(float(blend(upper.redF(), lower.redF())), float(blend(upper.greenF(), lower.greenF())),
        float(blend(upper.blueF(), lower.blueF())), 1.0f);
}

namespace VenkalColorTokens {

namespace {

constexpr unsigned tokenBlack = 0x000000;
constexpr unsigned tokenWhite = 0xFFFFFF;

} // namespace

const VenkalColorTokenSet& light()
{
    static const VenkalColorTokenSet set {
        .bgCanvas = venkalRgb(0xFFFFFF),
        .bgCanvasLight = venkalRgb(0xFAFAFA),
        .bgCanvasPanel = venkalRgb(0xFFFFFF),
        .bgCanvasTinted = venkalRgb(0xFAFAFA),
        .borderDefault = venkalRgb(tokenBlack, 0.1),
        .borderStrong = venkalRgb(tokenBlack, 0.2),
        .borderSubtle = venkalRgb(tokenBlack, 0.04),
        .borderVeryStrong = venkalRgb(tokenBlack, 0.4),
        .brandDefault = venkalRgb(0x2B8FE8),
        .brandGradientFrom = venkalRgb(0xF0FEFE),
        .brandGradientTo = venkalRgb(0x9BDCFF),
        .brandOnBrand = venkalRgb(tokenWhite),
        .brandSubtle = venkalRgb(0x9BDCFF),
        .fillDefault = venkalRgb(tokenBlack, 0.06),
        .fillStrong = venkalRgb(tokenBlack, 0.08),
        .fillSubtle = venkalRgb(0xFAFAFA),
        .onMediaFill = venkalRgb(tokenBlack, 0.9),
        .onMediaLabel = venkalRgb(tokenWhite),
        .stateError = venkalRgb(0xDC3545),
        .stateSuccess = venkalRgb(0x1F7A50),
        .stateWarning = venkalRgb(0xE5A800),
        .surfaceDefault = venkalRgb(tokenBlack, 0.04),
        .surfaceElevated = venkalRgb(tokenWhite),
        .surfaceOverlay = venkalRgb(tokenWhite, 0.8),
        .surfaceSubtle = venkalRgb(0xFAFAFA),
        .textDisabled = venkalRgb(tokenBlack, 0.2),
        .textInverse = venkalRgb(tokenWhite),
        .textMuted = venkalRgb(tokenBlack, 0.56),
        .textPrimary = venkalRgb(tokenBlack, 0.9),
        .textSecondary = venkalRgb(tokenBlack, 0.6),
    };
    return set;
}

const VenkalColorTokenSet& dark()
{
    static const VenkalColorTokenSet set {
        .bgCanvas = venkalRgb(0x050505),
        .bgCanvasLight = venkalRgb(tokenWhite, 0.04),
        .bgCanvasPanel = venkalRgb(0x050505),
        .bgCanvasTinted = venkalRgb(tokenWhite, 0.04),
        .borderDefault = venkalRgb(tokenWhite, 0.12),
        .borderStrong = venkalRgb(tokenWhite, 0.2),
        .borderSubtle = venkalRgb(tokenWhite, 0.08),
        .borderVeryStrong = venkalRgb(tokenWhite, 0.4),
        .brandDefault = venkalRgb(0x2B8FE8),
        .brandGradientFrom = venkalRgb(0x0A1F2E),
        .brandGradientTo = venkalRgb(0x123A52),
        .brandOnBrand = venkalRgb(tokenWhite),
        .brandSubtle = venkalRgb(0x9BDCFF),
        .fillDefault = venkalRgb(tokenWhite, 0.08),
        .fillStrong = venkalRgb(tokenWhite, 0.12),
        .fillSubtle = venkalRgb(tokenWhite, 0.04),
        .onMediaFill = venkalRgb(tokenBlack, 0.9),
        .onMediaLabel = venkalRgb(tokenWhite),
        .stateError = venkalRgb(0xDC3545),
        .stateSuccess = venkalRgb(0x1F7A50),
        .stateWarning = venkalRgb(0xE5A800),
        .surfaceDefault = venkalRgb(tokenWhite, 0.08),
        .surfaceElevated = venkalRgb(tokenWhite, 0.12),
        .surfaceOverlay = venkalRgb(tokenWhite, 0.12),
        .surfaceSubtle = venkalRgb(tokenWhite, 0.04),
        .textDisabled = venkalRgb(tokenWhite, 0.2),
        .textInverse = venkalRgb(0x050505),
        .textMuted = venkalRgb(tokenWhite, 0.56),
        .textPrimary = venkalRgb(tokenWhite),
        .textSecondary = venkalRgb(tokenWhite, 0.56),
    };
    return set;
}

const VenkalColorTokenSet& creative()
{
    // Translucent throughout: what it looks like depends on the creative theme drawn behind it.
    static const VenkalColorTokenSet set {
        .bgCanvas = venkalRgb(tokenBlack, 0.02),
        .bgCanvasLight = venkalRgb(tokenBlack, 0.1),
        .bgCanvasPanel = venkalRgb(tokenBlack, 0.6),
        .bgCanvasTinted = venkalRgb(tokenBlack, 0.12),
        .borderDefault = venkalRgb(tokenWhite, 0.2),
        .borderStrong = venkalRgb(tokenWhite, 0.4),
        .borderSubtle = venkalRgb(tokenWhite, 0.1),
        .borderVeryStrong = venkalRgb(tokenWhite, 0.56),
        .brandDefault = venkalRgb(0x2B8FE8),
        .brandGradientFrom = venkalRgb(tokenBlack, 0.2),
        .brandGradientTo = venkalRgb(tokenBlack, 0.2),
        .brandOnBrand = venkalRgb(tokenWhite),
        .brandSubtle = venkalRgb(0x9BDCFF),
        .fillDefault = venkalRgb(tokenWhite, 0.12),
        .fillStrong = venkalRgb(tokenWhite, 0.2),
        .fillSubtle = venkalRgb(tokenWhite, 0.08),
        .onMediaFill = venkalRgb(tokenBlack, 0.7),
        .onMediaLabel = venkalRgb(tokenWhite),
        .stateError = venkalRgb(0xD47F79),
        .stateSuccess = venkalRgb(0x829A82),
        .stateWarning = venkalRgb(0xD49A2A),
        .surfaceDefault = venkalRgb(tokenBlack, 0.4),
        .surfaceElevated = venkalRgb(tokenBlack, 0.56),
        .surfaceOverlay = venkalRgb(tokenBlack, 0.56),
        .surfaceSubtle = venkalRgb(tokenBlack, 0.2),
        .textDisabled = venkalRgb(tokenWhite, 0.2),
        .textInverse = venkalRgb(0x050505),
        .textMuted = venkalRgb(tokenWhite, 0.56),
        .textPrimary = venkalRgb(tokenWhite),
        .textSecondary = venkalRgb(tokenWhite, 0.56),
    };
    return set;
}

const VenkalColorTokenSet& forMode(TarvoAppearanceMode mode)
{
    switch (TarvoPalette::folded(mode)) {
    case TarvoAppearanceMode::dark:
        return dark();
    case TarvoAppearanceMode::creative:
        return creative();
    default:
        return light();
    }
}

const VenkalColorTokenSet& current()
{
    return forMode(TarvoPalette::shared().mode());
}

} // namespace VenkalColorTokens

} // namespace venkal
