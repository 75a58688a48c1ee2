#include "app/design/controls/buttons/venkal_button_model.h"

#include <algorithm>
#include <cmath>

namespace venkal {

VenkalButtonMetrics VenkalButtonMetrics::of(VenkalButtonSize size) {
    switch (size) {
    case VenkalButtonSize::large:
        return {48.0, 16.0, 20.0, 8.0};
    case VenkalButtonSize::medium:
        return {40.0, 16.0, 16.0, 6.0};
    case VenkalButtonSize::small:
        return {32.0, 14.0, 16.0, 4.0};
    }
    return {40.0, 16.0, 16.0, 6.0};
}

qreal VenkalButtonStyleModel::horizontalPadding() const {
    return (kind == VenkalButtonKind::filled || kind == VenkalButtonKind::onMedia) ? 16.0 : 8.0;
}

VenkalButtonColours VenkalButtonStyleModel::colours(const VenkalButtonPaletteColours& palette) const {
    if (tint) {
        return {*tint, legibleLabel(*tint, palette.ink, palette.primaryActionForeground)};
    }
    switch (kind) {
    case VenkalButtonKind::filled:
        return {palette.primaryActionBackground, palette.primaryActionForeground};
    case VenkalButtonKind::outline:
        return {QColor(Qt::transparent), palette.textPrimary};
    case VenkalButtonKind::gray:
        return {palette.neutralFill, palette.textPrimary};
    case VenkalButtonKind::onMedia:
        return {palette.onMediaFill, palette.onMediaLabel};
    }
    return {palette.primaryActionBackground, palette.primaryActionForeground};
}

qreal VenkalButtonStyleModel::frameWidth(qreal labelWidth) const {
    qreal w = width.value_or(labelWidth + 2.0 * horizontalPadding());
    if (maxWidth) {
        w = std::min(w, *maxWidth);
    }
    return w;
}

qreal VenkalButtonStyleModel::relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor VenkalButtonStyleModel::legibleLabel(const QColor& background, const QColor& ink, const QColor& fallback) {
    if (!background.isValid()) {
        return fallback;
    }
    const qreal l = relativeLuminance(background);
    const qreal lk = ink.isValid() ? relativeLuminance(ink) : 0.0;
    const qreal againstWhite = 1.05 / (l + 0.05);
    const qreal againstInk = (l + 0.05) / (lk + 0.05);
    return againstWhite >= againstInk ? QColor(Qt::white) : ink;
}

qreal VenkalButtonStyleModel::opacity(bool enabled, bool pressed) {
    if (!enabled) {
        return disabledOpacity;
    }
    return pressed ? pressedOpacity : 1.0;
}

void VenkalButtonHoverState::pointerEntered(bool enabled) {
    if (enabled) {
        m_hovering = true;
    }
}

void VenkalButtonHoverState::pointerLeft(bool enabled) {
    if (enabled) {
        m_hovering = false;
    }
}

void VenkalButtonHoverState::enabledChanged(bool enabled) {
    if (!enabled) {
        m_hovering = false;
    }
}

VenkalButtonStyleModel VenkalButtonModel::style() const {
    VenkalButtonStyleModel s;
    s.kind = kind;
    s.size = size;
    s.width = width;
    s.maxWidth = maxWidth;
    return s;
}

qreal VenkalButtonModel::labelWidth(qreal symbolWidth, qreal titleWidth) const {
    if (systemImage.isEmpty()) {
        return titleWidth;
    }
    return symbolWidth + VenkalButtonMetrics::of(size).symbolSpacing + titleWidth;
}

}  // namespace venkal
