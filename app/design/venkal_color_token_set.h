#pragma once

#include <QColor>

namespace venkal {

// One complete set of the design system's role colours. The fields keep their declared
// (alphabetical) order; the sets themselves live in VenkalColorTokens.
struct VenkalColorTokenSet {
    QColor bgCanvas;
    QColor bgCanvasLight;
    QColor bgCanvasPanel;
    QColor bgCanvasTinted;
    QColor borderDefault;
    QColor borderStrong;
    QColor borderSubtle;
    QColor borderVeryStrong;
    QColor brandDefault;
    QColor brandGradientFrom;
    QColor brandGradientTo;
    QColor brandOnBrand;
    QColor brandSubtle;
    QColor fillDefault;
    QColor fillStrong;
    QColor fillSubtle;
    QColor onMediaFill;
    QColor onMediaLabel;
    QColor stateError;
    QColor stateSuccess;
    QColor stateWarning;
    QColor surfaceDefault;
    QColor surfaceElevated;
    QColor surfaceOverlay;
    QColor surfaceSubtle;
    QColor textDisabled;
    QColor textInverse;
    QColor textMuted;
    QColor textPrimary;
    QColor textSecondary;

    bool operator==(const VenkalColorTokenSet&) const = default;
};

} // namespace venkal
