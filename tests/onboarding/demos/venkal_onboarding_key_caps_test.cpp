// The motion of the onboarding's demo pieces: the taught shortcuts' key caps pressed in turn
// (one group per cycle, a double tap cap by cap, a chord held together), the recap's breathing
// caps, the waveform's bars and the example requests fading in; none of it when the desktop
// asks for reduced motion.

#include "onboarding/demos/venkal_onboarding_key_caps.h"
#include "onboarding/demos/venkal_onboarding_utterance_card.h"
#include "onboarding/demos/venkal_onboarding_waveform.h"
#include "platform/session/desktop_reduce_motion.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/support/test_wait.h"

#include <QPropertyAnimation>

#include <algorithm>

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

TEST(OnboardingDemoMotion, TheRecapCapsBreatheBetweenSixtyPercentAndFull)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    const QList<Caps::Cap> caps { { QStringLiteral("Ctrl"), std::nullopt } };
    DesktopReduceMotion::setForTesting(false);
    VenkalOnboardingShortcutRecapCard card(QStringLiteral("mic"), QStringLiteral("Vozudi Ridi"), QStringLiteral("Say the task"), caps);
    ASSERT_NE(card.breathing(), nullptr);
    EXPECT_EQ(card.breathing()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(card.breathing()->duration(), 800);
    EXPECT_EQ(card.breathing()->loopCount(), -1);
    EXPECT_EQ(card.breathing()->keyValueAt(0.5).toDouble(), 0.6);
    EXPECT_EQ(card.breathing()->keyValueAt(1.0).toDouble(), 1.0);
    // No caps, nothing to breathe; reduced motion, still.
    EXPECT_EQ(VenkalOnboardingShortcutRecapCard(QStringLiteral("mic"), QString(), QString(), {}).breathing(), nullptr);
    DesktopReduceMotion::setForTesting(true);
    EXPECT_EQ(VenkalOnboardingShortcutRecapCard(QStringLiteral("mic"), QString(), QString(), caps).breathing(), nullptr);
    DesktopReduceMotion::setForTesting(false);
}

TEST(OnboardingDemoMotion, TheWaveformsBarsMoveUnderTheirEnvelopeUnlessMotionIsReduced)
{
    constexpr int count = 23;
    for (int i = 0; i < count; ++i) {
        qreal lowest = 1.0;
        qreal highest = 0.0;
        for (double t = 0; t < 1.2; t += 0.05) {
            const qreal share = VenkalOnboardingWaveform::barShareAt(i, count, t);
            lowest = std::min(lowest, share);
            highest = std::max(highest, share);
            EXPECT_LE(share, VenkalOnboardingWaveform::barShare(i, count) + 1e-9) << i;
            EXPECT_GE(share, 0.55 * VenkalOnboardingWaveform::barShare(i, count) - 1e-9) << i;
        }
        EXPECT_GT(highest - lowest, 0.3 * VenkalOnboardingWaveform::barShare(i, count)) << "bar " << i << " moves";
    }
    // Neighbours are not in step.
    EXPECT_NE(VenkalOnboardingWaveform::barShareAt(10, count, 0.3) / VenkalOnboardingWaveform::barShare(10, count),
        VenkalOnboardingWaveform::barShareAt(11, count, 0.3) / VenkalOnboardingWaveform::barShare(11, count));
    DesktopReduceMotion::setForTesting(false);
    EXPECT_TRUE(VenkalOnboardingWaveform({}).isAnimating());
    DesktopReduceMotion::setForTesting(true);
    EXPECT_FALSE(VenkalOnboardingWaveform({}).isAnimating());
    DesktopReduceMotion::setForTesting(false);
}

TEST(OnboardingDemoMotion, EachNextExampleRequestFadesIn)
{
    DesktopReduceMotion::setForTesting(false);
    VenkalOnboardingUtteranceCard card({ QStringLiteral("one"), QStringLiteral("two") }, 60.0);
    EXPECT_EQ(card.textOpacity(), 1.0);
    card.showNext();
    EXPECT_EQ(card.currentText(), QStringLiteral("two"));
    EXPECT_LT(card.textOpacity(), 1.0);
    ASSERT_TRUE(testing::waitUntil([&] { return card.textOpacity() == 1.0; }, "the request to fade in"));
    DesktopReduceMotion::setForTesting(true);
    card.showNext();
    EXPECT_EQ(card.currentText(), QStringLiteral("one"));
    EXPECT_EQ(card.textOpacity(), 1.0);
    DesktopReduceMotion::setForTesting(false);
}

} // namespace
} // namespace venkal
