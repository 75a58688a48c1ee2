// The taught shortcuts' key caps pressed in turn: one group per cycle, a double tap cap by cap,
// a chord held together, none of it when the desktop asks for reduced motion.

#include "onboarding/demos/venkal_onboarding_key_caps.h"
#include "platform/session/desktop_reduce_motion.h"
#include "tests/app/design/design_test_resources.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Caps = VenkalOnboardingKeyCaps;

TEST(OnboardingKeyCaps, EachCycleTheNextGroupIsPressedAChordHeldADoubleTapCapByCap)
{
    const QList<Caps::Group> groups {
        Caps::Group { { { QStringLiteral("Ctrl"), QStringLiteral("control") }, { QStringLiteral("Space"), std::nullopt } }, false,
            std::nullopt },
        Caps::Group { { { QStringLiteral("Super"), QStringLiteral("super") }, { QStringLiteral("Super"), QStringLiteral("super") } },
            true, std::nullopt },
    };
    const Caps::Timing timing { 0.5, 0.2, 1.4 };
    struct Case {
        qsizetype group;
        qsizetype cap;
        double elapsed;
        double down; // -1: on its way down or up, neither up nor down
    };
    for (const Case& c : {
             // The chord: both caps down together for 0.5 s, easing in and out over 0.1 s.
             Case { 0, 0, 0.05, -1 }, Case { 0, 0, 0.3, 1 }, Case { 0, 1, 0.3, 1 }, Case { 0, 1, 0.55, -1 },
             Case { 0, 0, 0.7, 0 }, Case { 1, 0, 0.3, 0 }, Case { 1, 1, 0.3, 0 },
             // The next cycle is the double tap's: its first cap, then its second.
             Case { 1, 0, 1.55, 1 }, Case { 1, 1, 1.55, 0 }, Case { 1, 0, 1.95, 0 }, Case { 1, 1, 1.95, 1 },
             Case { 0, 0, 1.55, 0 },
             // And round again.
             Case { 0, 0, 3.1, 1 }, Case { 1, 0, 3.1, 0 },
             // Out of range asks nothing.
             Case { 2, 0, 0.3, 0 }, Case { 0, 0, -1.0, 0 } }) {
        const double down = Caps::pressed(groups, timing, c.group, c.cap, c.elapsed);
        if (c.down < 0) {
            EXPECT_GT(down, 0.0) << c.group << "/" << c.cap << " at " << c.elapsed;
            EXPECT_LT(down, 1.0) << c.group << "/" << c.cap << " at " << c.elapsed;
        } else {
            EXPECT_NEAR(down, c.down, 1e-9) << c.group << "/" << c.cap << " at " << c.elapsed;
        }
    }
    // A double tap of one cap has nothing to tap in turn: it is held.
    const QList<Caps::Group> single { Caps::Group { { { QStringLiteral("Super"), std::nullopt } }, true, std::nullopt } };
    EXPECT_NEAR(Caps::pressed(single, timing, 0, 0, 0.45), 1.0, 1e-9);
}

TEST(OnboardingKeyCaps, OnlyCapsGivenATimingMoveAndNeverWithReducedMotion)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    const QList<Caps::Group> groups { Caps::Group { { { QStringLiteral("Ctrl"), std::nullopt } }, false, std::nullopt } };
    DesktopReduceMotion::setForTesting(false);
    EXPECT_TRUE(Caps(groups, nullptr, Caps::Timing {}).isAnimating());
    EXPECT_FALSE(Caps(groups).isAnimating());
    EXPECT_FALSE(Caps({}, nullptr, Caps::Timing {}).isAnimating());
    DesktopReduceMotion::setForTesting(true);
    EXPECT_FALSE(Caps(groups, nullptr, Caps::Timing {}).isAnimating());
    DesktopReduceMotion::setForTesting(false);
}

} // namespace
} // namespace venkal
