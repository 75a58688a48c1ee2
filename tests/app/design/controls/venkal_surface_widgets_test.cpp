#include "app/design/controls/surfaces/venkal_card_surface_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/surfaces/venkal_surface_fills_widget.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Restores the palette's mode after a test that switches appearances.
struct AppearanceGuard {
    TarvoAppearanceMode saved = TarvoPalette::shared().mode();
    ~AppearanceGuard() { TarvoPalette::shared().apply(saved); }
};

QImage renderSurface(QWidget& widget, QSize size) {
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(VenkalSurfaceWidgets, ModalBackdropIsTranslucentOnlyInCreative) {
    AppearanceGuard guard;
    TarvoPalette::shared().apply(TarvoAppearanceMode::creative);
    const auto creative = VenkalControlLook::modalBackdropLayers();
    ASSERT_EQ(creative.size(), 2u);
    EXPECT_NEAR(creative[0].alphaF(), 0.6, 0.01);
    EXPECT_NEAR(creative[1].alphaF(), 0.56, 0.01);
    VenkalModalBackdropWidget backdrop;
    const QColor drawn = QColor::fromRgba(renderSurface(backdrop, QSize(20, 20)).pixel(10, 10));
    // Two black layers: 1 - 0.4 × 0.44 of the way to opaque.
    EXPECT_NEAR(drawn.alphaF(), 0.824, 0.01);
    EXPECT_EQ(drawn.red(), 0);

    for (TarvoAppearanceMode mode : {TarvoAppearanceMode::dark, TarvoAppearanceMode::light, TarvoAppearanceMode::sunset}) {
        TarvoPalette::shared().apply(mode);
        const auto layers = VenkalControlLook::modalBackdropLayers();
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0], TarvoPalette::shared().current().content);
        EXPECT_EQ(layers[0].alpha(), 255);
    }
}

TEST(VenkalSurfaceWidgets, CardFollowsAnAppearanceSwitchAtTheSameSize) {
    // The card's fill and outline are pictures kept per size and colours: switching the
    // appearance under a card of unchanged size must draw it in the new palette.
    AppearanceGuard guard;
    VenkalCardSurfaceWidget card(VenkalCardSurfaceModel{}, new QWidget);
    for (TarvoAppearanceMode mode : {TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::light}) {
        TarvoPalette::shared().apply(mode);
        const QImage image = renderSurface(card, QSize(160, 90));
        EXPECT_EQ(QColor::fromRgba(image.pixel(80, 45)).rgb(), VenkalControlLook::content().rgb());
        const QColor edge = QColor::fromRgba(image.pixel(80, 0));
        EXPECT_EQ(edge.alpha(), 255);
        EXPECT_NE(edge.rgb(), VenkalControlLook::content().rgb());
    }
}

TEST(VenkalSurfaceWidgets, CardOutlineOnlyLeavesTheInsideClear) {
    AppearanceGuard guard;
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    VenkalCardSurfaceWidget outlineOnly(VenkalCardSurfaceModel{false, std::nullopt, QColor(Qt::red)}, new QWidget);
    const QImage image = renderSurface(outlineOnly, QSize(100, 60));
    EXPECT_EQ(qAlpha(image.pixel(50, 30)), 0);
    EXPECT_EQ(QColor::fromRgba(image.pixel(50, 0)).red(), 255);
    VenkalCardSurfaceWidget filled(VenkalCardSurfaceModel{true, std::nullopt, std::nullopt}, new QWidget);
    const QImage card = renderSurface(filled, QSize(100, 60));
    EXPECT_EQ(QColor::fromRgba(card.pixel(50, 30)).rgb(), TarvoPalette::shared().current().content.rgb());
    // The rounded corner is cut.
    EXPECT_EQ(qAlpha(card.pixel(0, 0)), 0);
}

TEST(VenkalSurfaceWidgets, BackgroundFillDrawsColourOrGradientAcrossItsFrame) {
    VenkalBackgroundFillWidget solid(QColor(10, 20, 30));
    EXPECT_EQ(QColor::fromRgba(renderSurface(solid, QSize(10, 10)).pixel(5, 5)), QColor(10, 20, 30));
    QLinearGradient leftToRight(QPointF(0, 0), QPointF(1, 0));
    leftToRight.setColorAt(0, Qt::black);
    leftToRight.setColorAt(1, Qt::white);
    VenkalBackgroundFillWidget gradient(leftToRight);
    const QImage image = renderSurface(gradient, QSize(200, 10));
    EXPECT_LT(qRed(image.pixel(2, 5)), 10);
    EXPECT_GT(qRed(image.pixel(197, 5)), 245);
    EXPECT_NEAR(qRed(image.pixel(100, 5)), 128, 4);
}

TEST(VenkalSurfaceWidgets, TextFieldCornersAreSquareOnlyInCreative) {
    AppearanceGuard guard;
    VenkalTextFieldWidget field;
    for (auto [mode, radius] : {std::pair{TarvoAppearanceMode::creative, 0.0}, std::pair{TarvoAppearanceMode::dark, 12.0},
                                std::pair{TarvoAppearanceMode::peach, 12.0}}) {
        TarvoPalette::shared().apply(mode);
        EXPECT_EQ(field.chrome().cornerRadius(), radius);
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    // Rounded: the very corner stays clear; square: it is painted.
    EXPECT_EQ(qAlpha(renderSurface(field, QSize(200, 34)).pixel(0, 0)), 0);
    TarvoPalette::shared().apply(TarvoAppearanceMode::creative);
    EXPECT_GT(qAlpha(renderSurface(field, QSize(200, 34)).pixel(0, 0)), 0);
    // The selection takes the appearance's editable accent, deepened until its white words read.
    for (TarvoAppearanceMode mode : {TarvoAppearanceMode::dark, TarvoAppearanceMode::light, TarvoAppearanceMode::creative}) {
        TarvoPalette::shared().apply(mode);
        const QColor accent = VenkalControlLook::editableAccent();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor fill = field.palette().color(group, QPalette::Highlight);
            EXPECT_EQ(field.palette().color(group, QPalette::HighlightedText), QColor(Qt::white)) << int(mode);
            EXPECT_GE(colour_contrast::ratio(Qt::white, fill), colour_contrast::textFloor) << int(mode);
            if (accent.hsvHue() >= 0 && fill.hsvHue() >= 0) {
                EXPECT_NEAR(fill.hsvHue(), accent.hsvHue(), 6) << int(mode);
            }
        }
    }
}

}  // namespace
}  // namespace venkal
