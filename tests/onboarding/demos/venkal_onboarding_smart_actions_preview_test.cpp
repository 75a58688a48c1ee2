// The smart-actions demo's preview: the panel comes up, the first action is picked with its
// target, the panel waits, shows the result and closes, then again, on the animation clock; a
// still picture of the result when the desktop asks for reduced motion or the time is frozen.

#include "onboarding/demos/venkal_onboarding_smart_actions_preview.h"
#include "platform/session/desktop_reduce_motion.h"
#include "tests/app/design/design_test_resources.h"
#include "ui-kit/animation_clock.h"

#include <QImage>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using SmartPreview = VenkalOnboardingSmartActionsPreview;
using PreviewPhase = VenkalOnboardingSmartActionsPreview::Phase;

SmartPreview samplePreview()
{
    SmartPreview preview;
    preview.actions = { QStringLiteral("Translate"), QStringLiteral("Summarize"), QStringLiteral("Rewrite"), QStringLiteral("Explain") };
    preview.targetLabel = QStringLiteral("Target language: Español");
    preview.result = QStringLiteral("¿Podemos mover la revisión de diseño de mañana al jueves por la tarde?");
    return preview;
}

class OnboardingSmartActionsPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
        clock.setNow(50.0);
        AnimationClock::installShared(&clock);
        DesktopReduceMotion::setForTesting(false);
    }
    void TearDown() override
    {
        AnimationClock::installShared(nullptr);
        DesktopReduceMotion::setForTesting(false);
    }
    ManualAnimationClock clock;
};

TEST_F(OnboardingSmartActionsPreview, ThePanelOpensPicksWaitsShowsTheResultClosesAndStartsAgain)
{
    VenkalOnboardingSmartActionsPreviewWidget widget(samplePreview());
    EXPECT_TRUE(widget.isAnimating());
    QList<PreviewPhase> seen;
    for (double t = 0; t < 2 * SmartPreview::cycleSeconds; t += 0.05) {
        clock.setNow(50.0 + t);
        const PreviewPhase phase = widget.currentFrame().phase;
        if (seen.isEmpty() || seen.last() != phase)
            seen.append(phase);
    }
    const QList<PreviewPhase> round { PreviewPhase::panel, PreviewPhase::picked, PreviewPhase::waiting, PreviewPhase::result, PreviewPhase::closing };
    EXPECT_EQ(seen, round + round);
    // The panel fades in, stays whole and fades out to nothing before the next round.
    const SmartPreview preview = samplePreview();
    EXPECT_EQ(SmartPreview::panelOpacity(preview.frameAt(0.0)), 0.0);
    EXPECT_EQ(SmartPreview::panelOpacity(preview.frameAt(0.5)), 1.0);
    EXPECT_NEAR(SmartPreview::panelOpacity(preview.frameAt(SmartPreview::cycleSeconds - SmartPreview::closingSeconds / 2)), 0.5, 1e-6);
    EXPECT_NEAR(SmartPreview::panelOpacity(preview.frameAt(SmartPreview::cycleSeconds - 1e-6)), 0.0, 1e-4);
    EXPECT_EQ(preview.frameAt(SmartPreview::cycleSeconds).phase, PreviewPhase::panel);
    EXPECT_EQ(preview.frameAt(-3.0).phase, PreviewPhase::panel);
}

TEST_F(OnboardingSmartActionsPreview, TheTargetFollowsThePickAndTheResultTheWait)
{
    const SmartPreview preview = samplePreview();
    EXPECT_EQ(preview.linesOf({ PreviewPhase::panel, 0.5 }), QStringList({ QStringLiteral("Translate, Summarize, Rewrite, Explain") }));
    EXPECT_EQ(preview.linesOf({ PreviewPhase::picked, 0.5 }).mid(1),
        QStringList({ QStringLiteral("Translate"), QStringLiteral("Target language: Español") }));
    EXPECT_FALSE(preview.linesOf({ PreviewPhase::waiting, 0.5 }).contains(preview.result));
    EXPECT_EQ(preview.linesOf({ PreviewPhase::result, 0.5 }).last(), preview.result);
    // Read aloud as each stage comes.
    VenkalOnboardingSmartActionsPreviewWidget widget(preview);
    EXPECT_EQ(widget.accessibleDescription(), QStringLiteral("Translate, Summarize, Rewrite, Explain"));
}

TEST_F(OnboardingSmartActionsPreview, WithReducedMotionOrAFrozenTimeItStandsStillOnTheResult)
{
    DesktopReduceMotion::setForTesting(true);
    VenkalOnboardingSmartActionsPreviewWidget still(samplePreview());
    still.resize(480, still.heightForWidth(480));
    EXPECT_FALSE(still.isAnimating());
    EXPECT_EQ(still.currentFrame(), SmartPreview::stillFrame());
    EXPECT_TRUE(still.accessibleDescription().endsWith(samplePreview().result));
    const QImage first = still.grab().toImage();
    clock.advance(SmartPreview::cycleSeconds - 0.3);
    EXPECT_EQ(still.grab().toImage(), first);

    DesktopReduceMotion::setForTesting(false);
    SmartPreview frozen = samplePreview();
    frozen.frozenElapsed = SmartPreview::panelSeconds + SmartPreview::pickedSeconds + 0.2;
    VenkalOnboardingSmartActionsPreviewWidget held(frozen);
    EXPECT_FALSE(held.isAnimating());
    clock.advance(2.0);
    EXPECT_EQ(held.currentFrame().phase, PreviewPhase::waiting);

    // Moving, the picture changes with the clock: the panel is drawn once it has come up.
    VenkalOnboardingSmartActionsPreviewWidget moving(samplePreview());
    moving.resize(480, moving.heightForWidth(480));
    const QImage coming = moving.grab().toImage();
    clock.advance(SmartPreview::panelSeconds + SmartPreview::pickedSeconds + SmartPreview::waitingSeconds + 1.0);
    EXPECT_NE(moving.grab().toImage(), coming);
}

} // namespace
} // namespace venkal
