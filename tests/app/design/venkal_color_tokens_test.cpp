#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_design.h"
#include "app/shell/tarvo_palette.h"

#include "tests/app/design/colour_description.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::describeColour;

struct TokenRow {
    const char* name;
    QColor VenkalColorTokenSet::*field;
    const char* light;
    const char* dark;
    const char* creative;
};

#define VENKAL_TOKEN(name) #name, &VenkalColorTokenSet::name
const TokenRow tokenRows[] = {
    { VENKAL_TOKEN(bgCanvas), "#FFFFFF", "#050505", "#000000@0.02" },
    { VENKAL_TOKEN(bgCanvasLight), "#FAFAFA", "#FFFFFF@0.04", "#000000@0.1" },
    { VENKAL_TOKEN(bgCanvasPanel), "#FFFFFF", "#050505", "#000000@0.6" },
    { VENKAL_TOKEN(bgCanvasTinted), "#FAFAFA", "#FFFFFF@0.04", "#000000@0.12" },
    { VENKAL_TOKEN(borderDefault), "#000000@0.1", "#FFFFFF@0.12", "#FFFFFF@0.2" },
    { VENKAL_TOKEN(borderStrong), "#000000@0.2", "#FFFFFF@0.2", "#FFFFFF@0.4" },
    { VENKAL_TOKEN(borderSubtle), "#000000@0.04", "#FFFFFF@0.08", "#FFFFFF@0.1" },
    { VENKAL_TOKEN(borderVeryStrong), "#000000@0.4", "#FFFFFF@0.4", "#FFFFFF@0.56" },
    { VENKAL_TOKEN(brandDefault), "#2B8FE8", "#2B8FE8", "#2B8FE8" },
    { VENKAL_TOKEN(brandGradientFrom), "#F0FEFE", "#0A1F2E", "#000000@0.2" },
    { VENKAL_TOKEN(brandGradientTo), "#9BDCFF", "#123A52", "#000000@0.2" },
    { VENKAL_TOKEN(brandOnBrand), "#FFFFFF", "#FFFFFF", "#FFFFFF" },
    { VENKAL_TOKEN(brandSubtle), "#9BDCFF", "#9BDCFF", "#9BDCFF" },
    { VENKAL_TOKEN(fillDefault), "#000000@0.06", "#FFFFFF@0.08", "#FFFFFF@0.12" },
    { VENKAL_TOKEN(fillStrong), "#000000@0.08", "#FFFFFF@0.12", "#FFFFFF@0.2" },
    { VENKAL_TOKEN(fillSubtle), "#FAFAFA", "#FFFFFF@0.04", "#FFFFFF@0.08" },
    { VENKAL_TOKEN(onMediaFill), "#000000@0.9", "#000000@0.9", "#000000@0.7" },
    { VENKAL_TOKEN(onMediaLabel), "#FFFFFF", "#FFFFFF", "#FFFFFF" },
    { VENKAL_TOKEN(stateError), "#DC3545", "#DC3545", "#D47F79" },
    { VENKAL_TOKEN(stateSuccess), "#1F7A50", "#1F7A50", "#829A82" },
    { VENKAL_TOKEN(stateWarning), "#E5A800", "#E5A800", "#D49A2A" },
    { VENKAL_TOKEN(surfaceDefault), "#000000@0.04", "#FFFFFF@0.08", "#000000@0.4" },
    { VENKAL_TOKEN(surfaceElevated), "#FFFFFF", "#FFFFFF@0.12", "#000000@0.56" },
    { VENKAL_TOKEN(surfaceOverlay), "#FFFFFF@0.8", "#FFFFFF@0.12", "#000000@0.56" },
    { VENKAL_TOKEN(surfaceSubtle), "#FAFAFA", "#FFFFFF@0.04", "#000000@0.2" },
    { VENKAL_TOKEN(textDisabled), "#000000@0.2", "#FFFFFF@0.2", "#FFFFFF@0.2" },
    { VENKAL_TOKEN(textInverse), "#FFFFFF", "#050505", "#050505" },
    { VENKAL_TOKEN(textMuted), "#000000@0.56", "#FFFFFF@0.56", "#FFFFFF@0.56" },
    { VENKAL_TOKEN(textPrimary), "#000000@0.9", "#FFFFFF", "#FFFFFF" },
    { VENKAL_TOKEN(textSecondary), "#000000@0.6", "#FFFFFF@0.56", "#FFFFFF@0.56" },
};
#undef VENKAL_TOKEN

TEST(VenkalColorTokens, EveryTokenOfTheThreeSets)
{
    static_assert(sizeof(VenkalColorTokenSet) == std::size(tokenRows) * sizeof(QColor),
        "every field of the set has a row");
    for (const TokenRow& row : tokenRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(describeColour(VenkalColorTokens::light().*row.field), std::string(row.light));
        EXPECT_EQ(describeColour(VenkalColorTokens::dark().*row.field), std::string(row.dark));
        EXPECT_EQ(describeColour(VenkalColorTokens::creative().*row.field), std::string(row.creative));
    }
}

TEST(VenkalColorTokens, SetOfEachAppearanceMode)
{
    struct Case {
        TarvoAppearanceMode mode;
        const VenkalColorTokenSet* expected;
    };
    const Case cases[] = {
        { TarvoAppearanceMode::dark, &VenkalColorTokens::dark() },
        { TarvoAppearanceMode::sunset, &VenkalColorTokens::dark() },
        { TarvoAppearanceMode::creative, &VenkalColorTokens::creative() },
        { TarvoAppearanceMode::atelier, &VenkalColorTokens::light() },
        { TarvoAppearanceMode::nimbus, &VenkalColorTokens::light() },
        { TarvoAppearanceMode::light, &VenkalColorTokens::light() },
        { TarvoAppearanceMode::peach, &VenkalColorTokens::light() },
        { TarvoAppearanceMode::mosaic, &VenkalColorTokens::light() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(appearance_mode::storedName(c.mode).toStdString());
        EXPECT_EQ(&VenkalColorTokens::forMode(c.mode), c.expected);
        // current follows the shared palette's mode at the moment of the read.
        TarvoPalette::shared().apply(c.mode);
        EXPECT_EQ(&VenkalColorTokens::current(), c.expected);
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
}

TEST(VenkalColorTokens, CompositedIsOpaqueAndIgnoresTheBaseOpacity)
{
    const QColor grey = composited(venkalRgb(0xFFFFFF, 0.5), venkalRgb(0x000000));
    EXPECT_FLOAT_EQ(grey.alphaF(), 1.0f);
    EXPECT_NEAR(grey.redF(), 0.5, 1e-4);
    EXPECT_NEAR(grey.greenF(), 0.5, 1e-4);
    EXPECT_NEAR(grey.blueF(), 0.5, 1e-4);

    // The base's own alpha does not weigh in.
    const QColor overTranslucent = composited(venkalRgb(0xFFFFFF, 0.5), venkalRgb(0x000000, 0.1));
    EXPECT_NEAR(overTranslucent.redF(), 0.5, 1e-4);
    EXPECT_FLOAT_EQ(overTranslucent.alphaF(), 1.0f);

    // An opaque top is itself.
    EXPECT_EQ(describeColour(composited(venkalRgb(0x2B8FE8), venkalRgb(0xFFFFFF, 0.3))), std::string("#2B8FE8"));
    // The dark surfaces.
    EXPECT_EQ(describeColour(composited(venkalRgb(0xFFFFFF, 0.04), venkalRgb(0x050505))), std::string("#0F0F0F"));
    EXPECT_EQ(describeColour(composited(venkalRgb(0xFFFFFF, 0.12), venkalRgb(0x050505))), std::string("#232323"));
    // A colour that cannot be blended leaves the top unchanged.
    const QColor top = venkalRgb(0x112233, 0.3);
    EXPECT_EQ(composited(top, QColor()), top);
}

TEST(VenkalDesign, FixedColoursAndGradients)
{
    EXPECT_EQ(describeColour(VenkalDesign::Palette::ink()), std::string("#1D1B20"));
    EXPECT_EQ(describeColour(VenkalDesign::Palette::accent()), std::string("#9BDCFF"));

    const QLinearGradient dark = VenkalDesign::tutorialGradientDark();
    EXPECT_EQ(dark.coordinateMode(), QGradient::ObjectMode);
    EXPECT_EQ(dark.start(), QPointF(0, 0.5));
    EXPECT_EQ(dark.finalStop(), QPointF(1, 0.5));
    ASSERT_EQ(dark.stops().size(), 4);
    const std::pair<qreal, const char*> darkStops[] = { { 0, "#312C44" }, { 0.35, "#3D3457" }, { 0.75, "#584B88" },
        { 1, "#8B86B9" } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(dark.stops()[i].first, darkStops[i].first);
        EXPECT_EQ(describeColour(dark.stops()[i].second), std::string(darkStops[i].second));
    }

    const QLinearGradient light = VenkalDesign::tutorialGradient();
    EXPECT_EQ(light.coordinateMode(), QGradient::ObjectMode);
    EXPECT_EQ(light.start(), QPointF(0.1129, -1.2344));
    EXPECT_EQ(light.finalStop(), QPointF(0.8521, 4.0039));
    ASSERT_EQ(light.stops().size(), 2);
    EXPECT_EQ(describeColour(light.stops()[0].second), std::string("#F4F0FE"));
    EXPECT_EQ(describeColour(light.stops()[1].second), std::string("#DCD3F7"));
}

} // namespace
} // namespace venkal
