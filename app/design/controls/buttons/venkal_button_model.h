#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace venkal {

enum class VenkalButtonKind { filled, outline, gray, onMedia };
enum class VenkalButtonSize { large, medium, small };

// The measures of one button size.
struct VenkalButtonMetrics {
    qreal controlHeight;
    qreal labelPixelSize;   // Figtree regular
    qreal symbolPixelSize;  // Figtree medium
    qreal symbolSpacing;

    static VenkalButtonMetrics of(VenkalButtonSize size);
};

// The colours a button reads from the palette and the colour tokens when its chrome is
// built. Gathered in one record so the choice by kind can be tested without a palette.
struct VenkalButtonPaletteColours {
    QColor primaryActionBackground;
    QColor primaryActionForeground;
    QColor textPrimary;
    QColor neutralFill;
    QColor onMediaFill;
    QColor onMediaLabel;
    QColor ink;  // the design ink, the dark choice of a legible label
};

struct VenkalButtonColours {
    QColor fill;
    QColor label;
};

// The look of a button as plain rules: the measures of its kind and size, its colours,
// and the hover flag with the rule that decides when it may change.
class VenkalButtonStyleModel {
public:
    VenkalButtonKind kind = VenkalButtonKind::filled;
    VenkalButtonSize size = VenkalButtonSize::medium;
    std::optional<QColor> tint;
    std::optional<qreal> width;
    std::optional<qreal> maxWidth;

    static constexpr qreal cornerRadius = 4.0;
    static constexpr qreal outlineWidth = 1.0;
    static constexpr qreal hoverTintOpacity = 0.06;
    static constexpr qreal disabledOpacity = 0.4;
    static constexpr qreal pressedOpacity = 0.72;

    qreal horizontalPadding() const;
    VenkalButtonMetrics metrics() const { return VenkalButtonMetrics::of(size); }
    VenkalButtonColours colours(const VenkalButtonPaletteColours& palette) const;
    // The frame width for a label of `labelWidth`: the fixed width when given, else the
    // label with its padding, held under the maximum width when there is one.
    qreal frameWidth(qreal labelWidth) const;

    // White or the design ink, whichever contrasts more with `background`. An invalid
    // colour (one with no sRGB form) answers `fallback`.
    static QColor legibleLabel(const QColor& background, const QColor& ink, const QColor& fallback);
    static qreal relativeLuminance(const QColor& colour);

    static qreal opacity(bool enabled, bool pressed);
};

// The one piece of state a styled button has. The pointer may only raise or lower the flag
// while the button is enabled; disabling lowers it, and enabling does not raise it again:
// only a new entry of the pointer does.
class VenkalButtonHoverState {
public:
    bool isHovering() const { return m_hovering; }
    void pointerEntered(bool enabled);
    void pointerLeft(bool enabled);
    void enabledChanged(bool enabled);
    bool showsHoverTint(bool enabled, bool pressed) const { return m_hovering && enabled && !pressed; }

private:
    bool m_hovering = false;
};

// The ready-made button: title, optional symbol, kind and size.
struct VenkalButtonModel {
    QString title;
    QString systemImage;  // empty: no symbol
    VenkalButtonKind kind = VenkalButtonKind::filled;
    VenkalButtonSize size = VenkalButtonSize::medium;
    std::optional<qreal> width;
    std::optional<qreal> maxWidth;
    bool isEnabled = true;

    VenkalButtonStyleModel style() const;
    // Width of the label row: symbol, spacing, title; the title is never truncated.
    qreal labelWidth(qreal symbolWidth, qreal titleWidth) const;
};

// A pull-down menu framed like a button of the same size, without hover or dimming.
struct VenkalMenuChromeModel {
    VenkalButtonSize size = VenkalButtonSize::medium;
    static constexpr qreal horizontalPadding = 8.0;
    static constexpr qreal cornerRadius = 4.0;
    static constexpr qreal outlineWidth = 1.0;
    qreal controlHeight() const { return VenkalButtonMetrics::of(size).controlHeight; }
};

// One keyboard key drawn as a small labelled cap.
struct VenkalKeycapModel {
    QString glyph;
    qreal width = 0.0;
    qreal height = 0.0;
    static constexpr qreal cornerRadius = 4.0;
};

}  // namespace venkal
