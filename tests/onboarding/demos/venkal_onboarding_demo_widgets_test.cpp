// The onboarding demos drawn: they move only while shown, a frozen or still demo costs no
// timer, the sample note hands itself over on the first press, the smart-actions screen drops
// its preview when the user takes over and brings back a new one, and what assistive tools
// read of each.

#include "onboarding/demos/keys/venkal_onboarding_key_caps_widget.h"
#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_widget.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_widget.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_screen_widget.h"
#include "onboarding/demos/voice/venkal_onboarding_utterance_card_widget.h"
#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_widget.h"
#include "onboarding/demos/voice/venkal_onboarding_waveform_widget.h"
#include "onboarding/demos/workflow/venkal_onboarding_workflow_showcase_widget.h"
#include "app/design/controls/text/venkal_selectable_text_widget.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "platform/session/desktop_reduce_motion.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/animation/animation_clock.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Caps = VenkalOnboardingKeyCaps;

class OnboardingDemoWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
        clock.setNow(100.0);
        AnimationClock::installShared(&clock);
        DesktopReduceMotion::setForTesting(false);
        OnboardingWaveClock::setForTesting(10.0);
    }
    void TearDown() override
    {
        AnimationClock::installShared(nullptr);
        DesktopReduceMotion::setForTesting(false);
        OnboardingWaveClock::setForTesting(std::nullopt);
    }
    ManualAnimationClock clock;
};

VenkalOnboardingVozudiRidiLoop drawnLoop()
{
    VenkalOnboardingVozudiRidiLoop loop;
    loop.examples = VenkalOnboardingExampleList::voiceCommandExamples(InterfaceLanguage::english);
    loop.previewLabel = QStringLiteral("Preview");
    loop.listeningLabel = QStringLiteral("Listening…");
    loop.workingLabel = QStringLiteral("Working…");
    loop.createdLabel = [](const QString& app) { return QStringLiteral("Created in ") + app; };
    return loop;
}

TEST_F(OnboardingDemoWidgets, KeyCapsShareOneWidthAndHeightAndPressOnlyOnTheirTimerWhileShown)
{
    const Caps::Group chord { onboardingKeyCaps(Hotkey { 0x28, Hotkey::command | Hotkey::shift }), false, std::nullopt };
    const Caps::Group tap { onboardingKeyCaps(Hotkey::doubleTapControl()), true, QStringLiteral("Smart Actions") };
    VenkalOnboardingKeyCapsWidget caps({ { chord, tap }, 0.5, 0.2, 1.4 });
    const QList<QList<QRectF>> frames = caps.capFrames();
    ASSERT_EQ(frames.size(), 2);
    const qreal width = frames[0][0].width();
    EXPECT_GE(width, Caps::capMinimumWidth);
    for (const QList<QRectF>& group : frames)
        for (const QRectF& frame : group) {
            EXPECT_EQ(frame.width(), width) << "a cap with a label is as wide as one without";
            EXPECT_EQ(frame.height(), Caps::capHeight);
        }
    EXPECT_EQ(caps.accessibleName(), QStringLiteral("Ctrl+Shift+") + Hotkey::keyName(0x28) + QStringLiteral(", Super+Super"));

    EXPECT_FALSE(caps.isCycling()) << "no timer before the caps are shown";
    caps.show();
    EXPECT_TRUE(caps.isCycling());
    EXPECT_EQ(caps.pressAmount(0, 0), 0.0) << "the first press waits for the first interval";
    caps.tick();
    clock.advance(Caps::pressEase);
    EXPECT_EQ(caps.pressAmount(0, 0), 1.0);
    EXPECT_EQ(caps.pressAmount(0, 2), 1.0);
    EXPECT_EQ(caps.pressAmount(1, 0), 0.0);
    caps.hide();
    EXPECT_FALSE(caps.isCycling());

    DesktopReduceMotion::setForTesting(true);
    VenkalOnboardingKeyCapsWidget still({ { chord }, 0.5, 0.2, 1.4 });
    still.tick();
    clock.advance(1.0);
    EXPECT_EQ(still.pressAmount(0, 0), 0.0) << "under reduced motion nothing is pressed";
}

TEST_F(OnboardingDemoWidgets, ALoopPlaysWhileShownAndAFrozenOneDrawsTheSameMomentAtAnyTime)
{
    VenkalOnboardingVozudiRidiLoopWidget moving(drawnLoop());
    moving.resize(520, moving.sizeHint().height());
    EXPECT_FALSE(moving.isAnimating()) << "hidden, nothing ticks";
    moving.show();
    EXPECT_TRUE(moving.isAnimating());
    const QImage heard = moving.grab().toImage();
    clock.advance(6.0);
    EXPECT_EQ(moving.currentFrame().beat.kind, VenkalOnboardingVozudiRidiLoop::Beat::Kind::created);
    EXPECT_NE(moving.grab().toImage(), heard);
    moving.hide();
    EXPECT_FALSE(moving.isAnimating());

    VenkalOnboardingVozudiRidiLoop frozen = drawnLoop();
    frozen.frozenElapsed = 6.0;
    VenkalOnboardingVozudiRidiLoopWidget held(frozen);
    held.resize(520, held.sizeHint().height());
    held.show();
    EXPECT_FALSE(held.isAnimating());
    const QImage first = held.grab().toImage();
    clock.advance(3.0);
    EXPECT_EQ(held.grab().toImage(), first);
    EXPECT_EQ(held.findChild<QWidget*>(QStringLiteral("onboarding-loop-stage"))->accessibleName(),
        QStringLiteral("Preview: ") + frozen.examples[0].utterance);
    // No examples: the list's card alone, nothing to play.
    VenkalOnboardingVozudiRidiLoopWidget empty(VenkalOnboardingVozudiRidiLoop {});
    empty.show();
    EXPECT_FALSE(empty.isAnimating());
    EXPECT_EQ(empty.findChild<QWidget*>(QStringLiteral("onboarding-loop-stage")), nullptr);
}

TEST_F(OnboardingDemoWidgets, AnInvisiblePreviewIsHiddenFromAssistiveToolsAndKeepsItsPlace)
{
    VenkalOnboardingSmartActionsPreview preview { { QStringLiteral("Translate"), QStringLiteral("Summarize") },
        QStringLiteral("Target language: Español"), QStringLiteral("Hola"), 1.0 };
    VenkalOnboardingSmartActionsPreviewWidget waiting(preview);
    EXPECT_TRUE(AccessibleRole::isHidden(waiting));
    EXPECT_EQ(waiting.cardOpacity(), 0.0);
    EXPECT_FALSE(waiting.isAnimating());
    preview.frozenElapsed = 5.0;
    VenkalOnboardingSmartActionsPreviewWidget result(preview);
    EXPECT_FALSE(AccessibleRole::isHidden(result));
    EXPECT_EQ(result.highlight(), 1.0);
    EXPECT_EQ(result.resultAmount(), 1.0);
    EXPECT_EQ(waiting.heightForWidth(480), result.heightForWidth(480)) << "the same size in every beat";
}

TEST_F(OnboardingDemoWidgets, TheFirstPressInTheNoteTakesItOverOnceAndTheUsersSelectionIsReported)
{
    bool interacted = false;
    int takeOvers = 0;
    QStringList userSelections;
    QStringList loopSelections;
    VenkalOnboardingSampleNoteBinding binding;
    binding.hasUserInteracted = [&] { return interacted; };
    binding.setHasUserInteracted = [&](bool value) {
        takeOvers += value && !interacted;
        interacted = value;
    };
    binding.onSelectionChange = [&](const QString& text) { userSelections << text; };
    binding.onProgrammaticSelectionChange = [&](const QString& text) { loopSelections << text; };
    VenkalOnboardingSampleNoteWidget note({ QStringLiteral("Move the design review"), std::nullopt }, binding);
    note.resize(480, note.sizeHint().height());
    note.show();
    EXPECT_TRUE(note.isTicking());
    clock.advance(3.0);
    note.tick();
    ASSERT_FALSE(loopSelections.isEmpty());
    EXPECT_EQ(loopSelections.last(), QStringLiteral("Move the design review")) << "the loop selects the whole sentence";
    EXPECT_TRUE(userSelections.isEmpty()) << "the loop's selection is not the user's";
    EXPECT_EQ(note.cursorOpacity(), 1.0);

    QTextEdit* view = note.textWidget()->textView();
    EXPECT_TRUE(view->focusPolicy() & Qt::TabFocus) << "Tab reaches the note";
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), view->viewport()->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), view->viewport()->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
    EXPECT_TRUE(interacted) << "a click that selects nothing still takes the note over";
    EXPECT_FALSE(note.model().cycleStart);
    clock.advance(VenkalOnboardingSampleNote::takeOverFadeSeconds);
    EXPECT_EQ(note.cursorOpacity(), 0.0);
    QCoreApplication::sendEvent(view->viewport(), &press);
    EXPECT_EQ(takeOvers, 1);

    // From now on the selection belongs to the user and is reported.
    QTextCursor cursor(view->document());
    cursor.setPosition(9);
    cursor.setPosition(15, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    ASSERT_FALSE(userSelections.isEmpty());
    EXPECT_EQ(userSelections.last(), QStringLiteral("design"));
    clock.advance(20.0);
    note.tick();
    EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("design")) << "the loop no longer touches the selection";
}

TEST_F(OnboardingDemoWidgets, TheScreenDropsThePreviewOnATakeOverAndBringsBackANewOne)
{
    bool interacted = false;
    VenkalOnboardingSmartActionsScreen model;
    model.title = QStringLiteral("Transform any selected text.");
    model.sampleText = QStringLiteral("Move the design review");
    model.binding.hasUserInteracted = [&] { return interacted; };
    model.binding.setHasUserInteracted = [&](bool value) { interacted = value; };
    model.headline = QStringLiteral("Select some text");
    model.shortcut = Caps::Group {};
    model.preview = VenkalOnboardingSmartActionsPreview { { QStringLiteral("Translate") }, QStringLiteral("Target"), QStringLiteral("Hola") };
    VenkalOnboardingSmartActionsScreenWidget screen(model);
    EXPECT_EQ(screen.findChild<VenkalOnboardingKeyCapsWidget*>(), nullptr) << "a shortcut without caps shows none";
    ASSERT_NE(screen.preview(), nullptr);
    interacted = true;
    screen.refresh(QStringLiteral("Now press the shortcut"), std::nullopt);
    EXPECT_EQ(screen.preview(), nullptr);
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("onboarding-smart-headline"))->text(), QStringLiteral("Now press the shortcut"));
    clock.advance(30.0);
    interacted = false;
    screen.refresh(QStringLiteral("Now press the shortcut"), std::nullopt);
    ASSERT_NE(screen.preview(), nullptr);
    EXPECT_EQ(screen.preview()->currentBeat().kind, VenkalOnboardingSmartActionsPreview::Beat::Kind::waiting)
        << "the new card starts its timeline at 0";
}

TEST_F(OnboardingDemoWidgets, TheUtteranceCardTurnsOverOnItsOwnAtItsIntervalAndKeepsItsSize)
{
    VenkalOnboardingUtteranceCardWidget card({ { QStringLiteral("one"), QStringLiteral("a much longer request that wraps onto lines"),
                                                   QStringLiteral("three") },
        0.05 });
    const int height = card.heightForWidth(200);
    card.resize(200, height);
    card.show();
    ASSERT_TRUE(testing::waitUntil([&] { return card.model().index == 1; }, "the next example"));
    EXPECT_EQ(card.accessibleName(), QStringLiteral("a much longer request that wraps onto lines"));
    EXPECT_EQ(card.heightForWidth(200), height) << "the card is as tall as its longest text throughout";
}

TEST_F(OnboardingDemoWidgets, TheShowcaseNamesEachCardAndMovesItsHighlight)
{
    VenkalOnboardingWorkflowShowcaseWidget showcase({ 0, true, InterfaceLanguage::english });
    ASSERT_EQ(showcase.cards().size(), 7);
    EXPECT_EQ(showcase.cards()[3]->accessibleName(), QStringLiteral("Draft an email"));
    EXPECT_EQ(showcase.cardActivity(0), 1.0);
    showcase.setActiveIndex(13);
    clock.advance(VenkalOnboardingWorkflowShowcase::cardSeconds);
    EXPECT_EQ(showcase.cardActivity(6), 1.0);
    EXPECT_EQ(showcase.cardActivity(0), 0.0);
    // The waveforms read the one wall clock: the picture moves when it does.
    showcase.resize(900, showcase.sizeHint().height());
    const QImage before = showcase.grab().toImage();
    OnboardingWaveClock::setForTesting(10.4);
    EXPECT_NE(showcase.grab().toImage(), before);
}

TEST_F(OnboardingDemoWidgets, AWaveformIsADecorationAssistiveToolsSkip)
{
    VenkalOnboardingWaveformWidget wave({ 23, 5, 3, 52 });
    EXPECT_TRUE(AccessibleRole::isHidden(wave));
    EXPECT_EQ(wave.sizeHint(), QSize(23 * 3 + 22 * 5, 52));
    wave.show();
    EXPECT_TRUE(wave.isAnimating());
    DesktopReduceMotion::setForTesting(true);
    VenkalOnboardingWaveformWidget still({ 7, 3, 3, 22 });
    still.show();
    EXPECT_FALSE(still.isAnimating());
}

} // namespace
} // namespace venkal
