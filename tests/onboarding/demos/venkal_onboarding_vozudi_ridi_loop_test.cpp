// The watched voice-command demo: each request played as said, heard, worked out and created,
// the requests in turn and round again on the animation clock; a still picture when the desktop
// asks for reduced motion or the timeline is frozen.

#include "onboarding/demos/venkal_onboarding_vozudi_ridi_loop.h"
#include "platform/session/desktop_reduce_motion.h"
#include "tests/app/design/design_test_resources.h"
#include "ui-kit/animation_clock.h"

#include <QImage>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using VoiceLoop = VenkalOnboardingVozudiRidiLoop;
using LoopPhase = VenkalOnboardingVozudiRidiLoop::Phase;

VoiceLoop sampleLoop()
{
    VoiceLoop loop;
    loop.examples = VenkalOnboardingExampleList::voiceCommandExamples(InterfaceLanguage::english);
    loop.previewLabel = QStringLiteral("Preview");
    loop.listeningLabel = QStringLiteral("Listening…");
    loop.workingLabel = QStringLiteral("Working out what you said…");
    loop.createdLabel = [](const QString& app) { return QStringLiteral("Created in ") + app; };
    return loop;
}

class OnboardingVozudiRidiLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
        clock.setNow(100.0);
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

TEST_F(OnboardingVozudiRidiLoop, EachRequestIsSaidHeardWorkedOutAndCreatedThenTheNextAndRoundAgain)
{
    VenkalOnboardingVozudiRidiLoopWidget widget(sampleLoop());
    EXPECT_TRUE(widget.isAnimating());
    QList<VoiceLoop::Frame> seen;
    const double cycle = 3 * VoiceLoop::exampleSeconds;
    // Two rounds, watched ten times a second: each change of frame is the next phase in order.
    for (double t = 0; t < 2 * cycle; t += 0.1) {
        clock.setNow(100.0 + t);
        const VoiceLoop::Frame frame = widget.currentFrame();
        EXPECT_GE(frame.progress, 0.0);
        EXPECT_LE(frame.progress, 1.0);
        if (seen.isEmpty() || seen.last().example != frame.example || seen.last().phase != frame.phase)
            seen.append(frame);
    }
    ASSERT_EQ(seen.size(), 2 * 3 * 4);
    for (qsizetype i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].example, (i / 4) % 3) << i;
        EXPECT_EQ(seen[i].phase, LoopPhase(i % 4)) << i;
    }
    // The boundaries: the created item stays until the next request is said.
    struct Case {
        double elapsed;
        qsizetype example;
        LoopPhase phase;
    };
    for (const Case& c : { Case { 0.0, 0, LoopPhase::utterance }, Case { VoiceLoop::utteranceSeconds, 0, LoopPhase::listening },
             Case { VoiceLoop::utteranceSeconds + VoiceLoop::listeningSeconds + 0.01, 0, LoopPhase::working },
             Case { VoiceLoop::exampleSeconds - 0.01, 0, LoopPhase::created }, Case { VoiceLoop::exampleSeconds, 1, LoopPhase::utterance },
             Case { cycle - 0.01, 2, LoopPhase::created }, Case { cycle, 0, LoopPhase::utterance },
             Case { -5.0, 0, LoopPhase::utterance } }) {
        const VoiceLoop::Frame frame = sampleLoop().frameAt(c.elapsed);
        EXPECT_EQ(frame.example, c.example) << c.elapsed;
        EXPECT_EQ(frame.phase, c.phase) << c.elapsed;
    }
}

TEST_F(OnboardingVozudiRidiLoop, EachPhaseShowsItsLineAndTheCreatedItemItsAppAndFields)
{
    const VoiceLoop loop = sampleLoop();
    const QString said = loop.examples[1].utterance;
    EXPECT_EQ(loop.linesOf({ 1, LoopPhase::utterance, 0.5 }), QStringList({ QStringLiteral("Preview"), said }));
    EXPECT_EQ(loop.linesOf({ 1, LoopPhase::listening, 0.5 }).last(), QStringLiteral("Listening…"));
    EXPECT_EQ(loop.linesOf({ 1, LoopPhase::working, 0.5 }).last(), QStringLiteral("Working out what you said…"));
    const QStringList created = loop.linesOf({ 1, LoopPhase::created, 0.5 });
    ASSERT_EQ(created.size(), 5);
    EXPECT_EQ(created[2], QStringLiteral("Created in ") + loop.examples[1].appName);
    EXPECT_EQ(created[3], QStringLiteral("Title\tPick up the package"));
    EXPECT_EQ(created[4], QStringLiteral("Remind at\tToday, 6:00 PM"));
    // What is read aloud follows the frame.
    VenkalOnboardingVozudiRidiLoopWidget widget(loop);
    EXPECT_EQ(widget.accessibleDescription(), loop.examples[0].utterance);
}

TEST_F(OnboardingVozudiRidiLoop, WithReducedMotionOrAFrozenTimeItStandsStillAndDrawsTheSameAtAnyTime)
{
    DesktopReduceMotion::setForTesting(true);
    VenkalOnboardingVozudiRidiLoopWidget still(sampleLoop());
    still.resize(480, still.heightForWidth(480));
    EXPECT_FALSE(still.isAnimating());
    EXPECT_EQ(still.currentFrame(), VoiceLoop::stillFrame());
    const QImage first = still.grab().toImage();
    clock.advance(VoiceLoop::exampleSeconds + 1.7);
    EXPECT_EQ(still.currentFrame(), VoiceLoop::stillFrame());
    EXPECT_EQ(still.grab().toImage(), first);
    // The still picture holds the whole story: the request, the app and what was made.
    EXPECT_EQ(still.accessibleDescription().count(QLatin1Char('\n')), 3);

    DesktopReduceMotion::setForTesting(false);
    VoiceLoop frozen = sampleLoop();
    frozen.frozenElapsed = VoiceLoop::utteranceSeconds + 0.5;
    VenkalOnboardingVozudiRidiLoopWidget held(frozen);
    EXPECT_FALSE(held.isAnimating());
    clock.advance(3.0);
    EXPECT_EQ(held.currentFrame().phase, LoopPhase::listening);

    // Moving, the picture changes with the clock.
    VenkalOnboardingVozudiRidiLoopWidget moving(sampleLoop());
    moving.resize(480, moving.heightForWidth(480));
    const QImage said = moving.grab().toImage();
    clock.advance(VoiceLoop::exampleSeconds - 0.5);
    EXPECT_NE(moving.grab().toImage(), said);
    // No requests, nothing to play.
    EXPECT_FALSE(VenkalOnboardingVozudiRidiLoopWidget(VoiceLoop {}).isAnimating());
}

} // namespace
} // namespace venkal
