#include "app/design/controls/buttons/venkal_button_model.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QColor kInk(0x1D, 0x1B, 0x20);

TEST(VenkalButtonStyleModel, LegibleLabelPicksTheHigherContrast) {
    struct Case {
        QColor tint;
        QColor expected;
    };
    const Case cases[] = {
        {QColor(0xFF, 0xFF, 0xFF), kInk},
        {QColor(0x2B, 0x8F, 0xE8), kInk},
        {QColor(0xDC, 0x35, 0x45), Qt::white},
        {QColor(0x1F, 0x7A, 0x50), Qt::white},
        {QColor(0, 0, 0), Qt::white},
        // Opacity is not considered: a faint black is still black.
        {QColor(0, 0, 0, 10), Qt::white},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VenkalButtonStyleModel::legibleLabel(c.tint, kInk, Qt::green), c.expected) << c.tint.name().toStdString();
    }
    EXPECT_EQ(VenkalButtonStyleModel::legibleLabel(QColor(), kInk, Qt::green), QColor(Qt::green));
    // The blue of the design sits near the turning point: about 3.39 against white.
    const qreal l = VenkalButtonStyleModel::relativeLuminance(QColor(0x2B, 0x8F, 0xE8));
    EXPECT_NEAR(1.05 / (l + 0.05), 3.39, 0.01);
}

TEST(VenkalButtonStyleModel, MeasuresPerSizeAndKind) {
    struct Case {
        VenkalButtonSize size;
        qreal height, label, symbol, spacing;
    };
    for (const Case& c : {Case{VenkalButtonSize::large, 48, 16, 20, 8}, Case{VenkalButtonSize::medium, 40, 16, 16, 6},
                          Case{VenkalButtonSize::small, 32, 14, 16, 4}}) {
        const VenkalButtonMetrics m = VenkalButtonMetrics::of(c.size);
        EXPECT_EQ(m.controlHeight, c.height);
        EXPECT_EQ(m.labelPixelSize, c.label);
        EXPECT_EQ(m.symbolPixelSize, c.symbol);
        EXPECT_EQ(m.symbolSpacing, c.spacing);
    }
    VenkalButtonStyleModel style;
    for (auto [kind, padding] : {std::pair{VenkalButtonKind::filled, 16.0}, std::pair{VenkalButtonKind::onMedia, 16.0},
                                 std::pair{VenkalButtonKind::outline, 8.0}, std::pair{VenkalButtonKind::gray, 8.0}}) {
        style.kind = kind;
        EXPECT_EQ(style.horizontalPadding(), padding);
    }
    style.kind = VenkalButtonKind::filled;
    EXPECT_EQ(style.frameWidth(100), 132);
    style.maxWidth = 120;
    EXPECT_EQ(style.frameWidth(100), 120);
    style.width = 90;
    EXPECT_EQ(style.frameWidth(100), 90);
    EXPECT_EQ(VenkalButtonStyleModel::opacity(false, false), 0.4);
    EXPECT_EQ(VenkalButtonStyleModel::opacity(false, true), 0.4);
    EXPECT_EQ(VenkalButtonStyleModel::opacity(true, true), 0.72);
    EXPECT_EQ(VenkalButtonStyleModel::opacity(true, false), 1.0);
}

TEST(VenkalButtonStyleModel, ColoursByKindAndTint) {
    const VenkalButtonPaletteColours palette{QColor(1, 1, 1), QColor(2, 2, 2), QColor(3, 3, 3),
                                             QColor(4, 4, 4), QColor(5, 5, 5), QColor(6, 6, 6), kInk};
    VenkalButtonStyleModel style;
    style.kind = VenkalButtonKind::filled;
    EXPECT_EQ(style.colours(palette).fill, palette.primaryActionBackground);
    EXPECT_EQ(style.colours(palette).label, palette.primaryActionForeground);
    style.kind = VenkalButtonKind::outline;
    EXPECT_EQ(style.colours(palette).fill.alpha(), 0);
    EXPECT_EQ(style.colours(palette).label, palette.textPrimary);
    style.kind = VenkalButtonKind::gray;
    EXPECT_EQ(style.colours(palette).fill, palette.neutralFill);
    style.kind = VenkalButtonKind::onMedia;
    EXPECT_EQ(style.colours(palette).fill, palette.onMediaFill);
    EXPECT_EQ(style.colours(palette).label, palette.onMediaLabel);
    // A tint replaces the fill of any kind and decides the label.
    style.tint = QColor(0xDC, 0x35, 0x45);
    EXPECT_EQ(style.colours(palette).fill, *style.tint);
    EXPECT_EQ(style.colours(palette).label, QColor(Qt::white));
}

TEST(VenkalButtonHoverState, PointerCountsOnlyWhileEnabled) {
    VenkalButtonHoverState state;
    EXPECT_FALSE(state.isHovering());
    state.pointerEntered(false);
    EXPECT_FALSE(state.isHovering());
    state.pointerEntered(true);
    EXPECT_TRUE(state.showsHoverTint(true, false));
    EXPECT_FALSE(state.showsHoverTint(true, true));
    EXPECT_FALSE(state.showsHoverTint(false, false));
    // Disabled while hovered: the flag drops and stays down after re-enabling.
    state.enabledChanged(false);
    state.enabledChanged(true);
    EXPECT_FALSE(state.showsHoverTint(true, false));
    state.pointerEntered(true);
    EXPECT_TRUE(state.isHovering());
    // Leaving while disabled is not seen; the flag was already lowered by disabling.
    state.enabledChanged(false);
    state.pointerLeft(false);
    EXPECT_FALSE(state.isHovering());
}

TEST(VenkalButtonModel, LabelRowAddsSymbolAndSpacing) {
    VenkalButtonModel button{QStringLiteral("Save"), QString(), VenkalButtonKind::gray, VenkalButtonSize::large};
    EXPECT_EQ(button.labelWidth(20, 50), 50);
    button.systemImage = QStringLiteral("plus");
    EXPECT_EQ(button.labelWidth(20, 50), 78);
    EXPECT_EQ(button.style().kind, VenkalButtonKind::gray);
    EXPECT_FALSE(button.style().tint.has_value());
}

}  // namespace
}  // namespace venkal
