// The Studio cards' usage label, kind label, surface colours and the grid's measurement.
#include "app/shell/tarvo_appearance_mode.h"
#include "studio/page/studio_card_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(StudioCardRules, UsageLabelInEveryLanguage)
{
    struct Case {
        int count;
        InterfaceLanguage language;
        const char* label;
    };
    const Case cases[] = {
        { 0, InterfaceLanguage::english, "Used 0x" },
        { -4, InterfaceLanguage::english, "Used 0x" },
        { 1, InterfaceLanguage::english, "Used 1x" },
        { 1234, InterfaceLanguage::english, "Used 1234x" },
        { 1, InterfaceLanguage::spanish, "Usado 1 veces" },
        { 12, InterfaceLanguage::german, "12× verwendet" },
        { 3, InterfaceLanguage::french, "Utilisé 3 fois" },
        { 3, InterfaceLanguage::portuguese, "Usado 3 vezes" },
        { 3, InterfaceLanguage::chinese, "已使用 3 次" },
        { 3, InterfaceLanguage::japanese, "3 回使用" },
        { 3, InterfaceLanguage::korean, "3회 사용" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(studioCardUsageLabel(c.count, c.language), QString::fromUtf8(c.label)) << c.label;
}

TEST(StudioCardRules, KindLabelKeepsAgentInChinese)
{
    EXPECT_EQ(studioCardKindLabel(true, InterfaceLanguage::chinese), QStringLiteral("Agent"));
    EXPECT_EQ(studioCardKindLabel(false, InterfaceLanguage::chinese), QString::fromUtf8("扩展"));
    EXPECT_EQ(studioCardKindLabel(false, InterfaceLanguage::english), QStringLiteral("Extension"));
    EXPECT_FALSE(studioCardKindLabel(false, InterfaceLanguage::japanese).isEmpty());
}

TEST(StudioCardRules, SurfaceColoursFollowThePaletteGroup)
{
    EXPECT_EQ(StudioSurfaceStyle(TarvoAppearanceMode::sunset).panel(), QColor(25, 25, 25));
    EXPECT_EQ(StudioSurfaceStyle(TarvoAppearanceMode::sunset).card(), StudioSurfaceStyle(TarvoAppearanceMode::dark).card());
    for (const TarvoAppearanceMode light : { TarvoAppearanceMode::atelier, TarvoAppearanceMode::nimbus,
             TarvoAppearanceMode::peach, TarvoAppearanceMode::mosaic, TarvoAppearanceMode::light }) {
        EXPECT_EQ(StudioSurfaceStyle(light).card(), QColor(255, 255, 255));
        EXPECT_EQ(StudioSurfaceStyle(light).iconColor(true), QColor(115, 80, 181));
        EXPECT_EQ(StudioSurfaceStyle(light).iconColor(false), QColor(23, 107, 180));
    }
    const QColor creativePanel = StudioSurfaceStyle(TarvoAppearanceMode::creative).panel();
    EXPECT_NEAR(creativePanel.alphaF(), 0.62, 0.01);
    EXPECT_EQ(StudioSurfaceStyle(TarvoAppearanceMode::creative).iconColor(false), QColor(120, 181, 232));
}

TEST(StudioCardRules, GridColumnsRowsAndOpenProposals)
{
    const auto heights = [](QList<double> values) {
        return [values](int i, double) { return values.value(i); };
    };
    const auto ideal = [](QList<double> values) { return [values](int i) { return values.value(i); }; };

    StudioGridMeasurements one = studio_grid::measure(735.9, 18, 2, ideal({}), heights({ 10, 20 }));
    EXPECT_EQ(one.columns, 1);
    EXPECT_DOUBLE_EQ(one.columnWidth, 735.9);
    EXPECT_EQ(one.rowHeights, (QList<double> { 10, 20 }));

    // Three items in two columns: the third alone in the second row; a row takes its tallest.
    StudioGridMeasurements two = studio_grid::measure(736, 18, 3, ideal({}), heights({ 100, 140, 60 }));
    EXPECT_EQ(two.columns, 2);
    EXPECT_DOUBLE_EQ(two.columnWidth, 359);
    EXPECT_EQ(two.rowHeights, (QList<double> { 140, 60 }));
    EXPECT_DOUBLE_EQ(two.height(18), 218);

    StudioGridMeasurements empty = studio_grid::measure(-1, 18, 0, ideal({}), heights({}));
    EXPECT_DOUBLE_EQ(empty.width, 0);
    EXPECT_DOUBLE_EQ(empty.height(18), 0);

    StudioGridMeasurements nan = studio_grid::measure(std::numeric_limits<double>::quiet_NaN(), 18, 1, ideal({ 900 }), heights({ 5 }));
    EXPECT_DOUBLE_EQ(nan.width, 0);
    EXPECT_DOUBLE_EQ(nan.columnWidth, 0);

    // An open width takes the widest child's ideal width; two columns only from 736.
    StudioGridMeasurements open = studio_grid::measure(-1, 18, 2, ideal({ 300, 740 }), heights({ 5, 5 }));
    EXPECT_DOUBLE_EQ(open.width, 740);
    EXPECT_EQ(open.columns, 2);
    EXPECT_EQ(studio_grid::measure(-1, 18, 2, ideal({ 300, 700 }), heights({ 5, 5 })).columns, 1);
}

}  // namespace
}  // namespace venkal
