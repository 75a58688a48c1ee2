#include "ui-kit/surfaces/colour_contrast.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The guidelines' luminance and ratio as they are written, with the mathematics library's pow:
// what the kit's own power must agree with.
qreal guidelineLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    const auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

qreal guidelineRatio(const QColor& colour, const QColor& surface)
{
    const qreal a = guidelineLuminance(colour);
    const qreal b = guidelineLuminance(surface);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(ColourContrast, EveryChannelLevelAColourCanHoldHasTheGuidelinesLuminance)
{
    // A colour keeps 16 bits a channel (mixed and composed colours use all of them), each
    // primary alone and the greys.
    const std::function<QColor(quint16)> colours[] = {
        [](quint16 v) { return QColor::fromRgba64(v, 0, 0); },
        [](quint16 v) { return QColor::fromRgba64(0, v, 0); },
        [](quint16 v) { return QColor::fromRgba64(0, 0, v); },
        [](quint16 v) { return QColor::fromRgba64(v, v, v); },
    };
    for (const auto& colour : colours) {
        qreal worst = 0;
        for (int level = 0; level <= 0xffff; ++level) {
            const QColor c = colour(quint16(level));
            const qreal expected = guidelineLuminance(c);
            worst = std::max(worst, std::abs(colour_contrast::relativeLuminance(c) - expected) / std::max(expected, 1e-300));
        }
        // A few units in the last place of a double (one is 2.2e-16 of the value).
        EXPECT_LE(worst, 2e-15) << qPrintable(colour(0xffff).name());
    }
    EXPECT_EQ(colour_contrast::relativeLuminance(Qt::black), 0);
    EXPECT_DOUBLE_EQ(colour_contrast::relativeLuminance(Qt::white), 1);
}

TEST(ColourContrast, EveryDrawnColourPassesAndFailsEachFloorAsTheGuidelinesRatioDoes)
{
    // The decisions the contrast feeds: a ratio against the floors the views use, and the side a
    // colour is mixed towards (a surface darker than 0.18 is mixed towards white). Every 8-bit
    // grey and primary level against every grey surface.
    const std::function<QColor(int)> colours[] = {
        [](int v) { return QColor(v, v, v); },
        [](int v) { return QColor(v, 0, 0); },
        [](int v) { return QColor(0, v, 0); },
        [](int v) { return QColor(0, 0, v); },
    };
    int differing = 0;
    int passedEachFloor[2] = {};
    for (const auto& colour : colours) {
        for (int level = 0; level <= 255; ++level) {
            const QColor c = colour(level);
            if ((colour_contrast::relativeLuminance(c) < 0.18) != (guidelineLuminance(c) < 0.18))
                ++differing;
            for (int ground = 0; ground <= 255; ++ground) {
                const QColor surface(ground, ground, ground);
                const qreal ratio = colour_contrast::ratio(c, surface);
                const qreal expected = guidelineRatio(c, surface);
                int floor = 0;
                for (const qreal threshold : { colour_contrast::shapeFloor, colour_contrast::textFloor }) {
                    if ((ratio >= threshold) != (expected >= threshold))
                        ++differing;
                    passedEachFloor[floor++] += ratio >= threshold;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // Both sides of each floor were met.
    for (const int passed : passedEachFloor) {
        EXPECT_GT(passed, 0);
        EXPECT_LT(passed, 4 * 256 * 256);
    }
}

} // namespace
} // namespace venkal
