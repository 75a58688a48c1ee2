#include "app/design/controls/surfaces/venkal_card_surface_model.h"
#include "app/design/controls/chrome/venkal_sheet_frame_model.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

struct SheetCase {
    std::optional<QSizeF> window;
    qreal idealWidth, minimumHeight;
    std::optional<qreal> idealHeight;
    qreal width, minHeight, maxHeight;
    std::optional<qreal> ideal;
};

TEST(VenkalSheetFrameModel, SizesTheSheetAgainstTheWindow) {
    const SheetCase cases[] = {
        // Narrow window: width shrinks to the window less 80.
        {QSizeF(700, 900), 720, 400, std::nullopt, 620, 400, 820, std::nullopt},
        // No window known: 1000 × 600 is available.
        {std::nullopt, 720, 400, 500, 720, 400, 600, 500},
        // Low window: minimum, ideal and maximum all held at the window less 80.
        {QSizeF(1200, 500), 720, 560, 700, 720, 420, 420, 420},
        {QSizeF(1200, 500), 720, 560, std::nullopt, 720, 420, 420, std::nullopt},
        // Smaller than the margin: collapses to nothing.
        {QSizeF(60, 40), 720, 560, 700, 0, 0, 0, 0},
    };
    for (const SheetCase& c : cases) {
        VenkalSheetFrameModel model{c.window, c.idealWidth, c.minimumHeight, c.idealHeight};
        EXPECT_DOUBLE_EQ(model.width(), c.width);
        EXPECT_DOUBLE_EQ(model.minHeight(), c.minHeight);
        EXPECT_DOUBLE_EQ(model.maxHeight(), c.maxHeight);
        EXPECT_EQ(model.idealHeightValue(), c.ideal);
        EXPECT_LE(model.heightFor(5000), c.maxHeight);
        EXPECT_GE(model.heightFor(0), c.minHeight);
    }
}

TEST(VenkalSheetFrameModel, HeightFollowsTheIdealOrTheContent) {
    VenkalSheetFrameModel model{QSizeF(1200, 900), 600, 300, std::nullopt};
    EXPECT_DOUBLE_EQ(model.heightFor(500), 500);
    EXPECT_DOUBLE_EQ(model.heightFor(100), 300);
    EXPECT_DOUBLE_EQ(model.heightFor(2000), 820);
    model.idealHeight = 640;
    EXPECT_DOUBLE_EQ(model.heightFor(100), 640);
}

TEST(VenkalCardSurfaceModel, UnsetColoursComeFromThePalette) {
    const QColor content(0x23, 0x23, 0x23), outline(255, 255, 255, 30);
    VenkalCardSurfaceModel outlineOnly{false, std::nullopt, std::nullopt};
    EXPECT_EQ(outlineOnly.resolvedFill(content).alpha(), 0);
    EXPECT_EQ(outlineOnly.resolvedStroke(outline), outline);
    VenkalCardSurfaceModel filled{true, std::nullopt, std::nullopt};
    EXPECT_EQ(filled.resolvedFill(content), content);
    VenkalCardSurfaceModel given{false, QColor(Qt::red), QColor(Qt::blue)};
    EXPECT_EQ(given.resolvedFill(content), QColor(Qt::red));
    EXPECT_EQ(given.resolvedStroke(outline), QColor(Qt::blue));
}

}  // namespace
}  // namespace venkal
