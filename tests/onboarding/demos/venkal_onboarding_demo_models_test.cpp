// The onboarding demos' timelines and rules, without a window: each demo's frame at the
// moments its beats change, the characters it types or selects, and the caps' presses.

#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "onboarding/demos/keys/venkal_onboarding_key_caps_model.h"
#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_model.h"
#include "onboarding/demos/keys/venkal_onboarding_shortcut_recap_card_model.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_model.h"
#include "onboarding/demos/voice/venkal_onboarding_utterance_card_model.h"
#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_model.h"
#include "onboarding/demos/voice/venkal_onboarding_waveform_model.h"
#include "onboarding/demos/workflow/venkal_onboarding_workflow_showcase_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace venkal {
namespace {

using Caps = VenkalOnboardingKeyCaps;
using Loop = VenkalOnboardingVozudiRidiLoop;
using BeatKind = Loop::Beat::Kind;
using Preview = VenkalOnboardingSmartActionsPreview;
using PreviewKind = Preview::Beat::Kind;
using Note = VenkalOnboardingSampleNote;

// The caps' delayed steps, run by hand in the order of their due times.
struct ManualSchedule {
    struct Step {
        double due;
        std::function<void()> run;
    };
    double now = 0;
    QList<Step> pending;
    QList<double> eases;

    Caps::Schedule schedule()
    {
        return [this](double delay, std::function<void()> step) { pending.append({ now + delay, std::move(step) }); };
    }
    Caps::Changed changed()
    {
        return [this](double seconds) { eases.append(seconds); };
    }
    // Runs every step due by `until`, earliest first (a step may schedule more).
    void runUntil(double until)
    {
        for (;;) {
            auto next = std::min_element(pending.begin(), pending.end(), [](const Step& a, const Step& b) { return a.due < b.due; });
            if (next == pending.end() || next->due > until + 1e-9)
                break;
            const Step step = *next;
            pending.erase(next);
            now = step.due;
            step.run();
        }
        now = until;
    }
};

Caps::Cap cap(const char* symbol)
{
    return Caps::Cap { QString::fromLatin1(symbol), std::nullopt };
}

QList<qsizetype> pressed(const Caps& caps, qsizetype group)
{
    QList<qsizetype> down;
    for (qsizetype c = 0; c < caps.groups.at(group).caps.size(); ++c)
        if (caps.isPressed(group, c))
            down.append(c);
    return down;
}

TEST(OnboardingKeyCapsModel, AChordIsHeldAndADoubleTapTapsItsFirstTwoCapsOnTheTicksTable)
{
    Caps caps;
    caps.groups = { Caps::Group { { cap("Ctrl"), cap("Shift"), cap("K") }, false, std::nullopt },
        Caps::Group { { cap("Super"), cap("Super"), cap("Super") }, true, std::nullopt } };
    ManualSchedule clock;
    caps.tick(false, clock.schedule(), clock.changed());
    EXPECT_EQ(pressed(caps, 0), (QList<qsizetype> { 0, 1, 2 }));
    clock.runUntil(0.49);
    EXPECT_EQ(pressed(caps, 0).size(), 3);
    clock.runUntil(0.5);
    EXPECT_TRUE(pressed(caps, 0).isEmpty());
    EXPECT_EQ(clock.eases, (QList<double> { Caps::pressEase, Caps::releaseEase }));

    // Seconds from the tick that plays the double tap, and what is down then.
    clock.runUntil(1.4);
    caps.tick(false, clock.schedule(), clock.changed());
    struct Moment {
        double at;
        QList<qsizetype> down;
    };
    for (const Moment& m : { Moment { 1.4, { 0 } }, Moment { 1.6, {} }, Moment { 1.72, { 1 } }, Moment { 1.92, {} }, Moment { 2.7, {} } }) {
        clock.runUntil(m.at);
        EXPECT_EQ(pressed(caps, 1), m.down) << m.at;
    }
    EXPECT_EQ(caps.pressedGroup, 1) << "the last pressed group is kept";
    EXPECT_EQ(caps.nextGroup, 0) << "after the last group the first plays again";
}

TEST(OnboardingKeyCapsModel, APressBeforeTheLastReleaseLeavesThatReleaseNothingToDo)
{
    Caps caps;
    caps.holdDuration = 2.0;
    caps.groups = { Caps::Group { { cap("A") }, true, std::nullopt }, Caps::Group { { cap("B"), cap("C") }, false, std::nullopt } };
    ManualSchedule clock;
    caps.tick(false, clock.schedule(), clock.changed());
    // One cap in a sequential group plays as a chord: held for the hold duration.
    EXPECT_EQ(pressed(caps, 0), (QList<qsizetype> { 0 }));
    clock.runUntil(1.0);
    caps.tick(false, clock.schedule(), clock.changed());
    EXPECT_TRUE(pressed(caps, 0).isEmpty()) << "the earlier group is drawn released at once";
    EXPECT_EQ(pressed(caps, 1), (QList<qsizetype> { 0, 1 }));
    clock.runUntil(2.0);
    EXPECT_EQ(pressed(caps, 1), (QList<qsizetype> { 0, 1 })) << "the stale release touched the newer press";
    clock.runUntil(3.0);
    EXPECT_TRUE(pressed(caps, 1).isEmpty());
}

TEST(OnboardingKeyCapsModel, ReducedMotionOrNoGroupsPressNothingAndWidthsOnlyGrow)
{
    Caps caps;
    caps.groups = { Caps::Group { { cap("Ctrl") }, false, std::nullopt } };
    ManualSchedule clock;
    caps.tick(true, clock.schedule(), clock.changed());
    EXPECT_FALSE(caps.pressedGroup);
    EXPECT_EQ(caps.nextGroup, 0);
    Caps empty;
    empty.tick(false, clock.schedule(), clock.changed());
    EXPECT_FALSE(empty.pressedGroup);
    EXPECT_TRUE(clock.pending.isEmpty());

    EXPECT_EQ(caps.capFrameWidth(30), Caps::capMinimumWidth) << "no cap is narrower than 56";
    caps.reportCapWidth(70);
    caps.reportCapWidth(40);
    EXPECT_EQ(caps.capWidth, 70.0);
    EXPECT_EQ(caps.capFrameWidth(20), 70.0) << "every cap shares the widest width seen";
    caps.reportCapWidth(90);
    EXPECT_EQ(caps.capFrameWidth(20), 90.0);
}

TEST(OnboardingKeyCapsModel, TheCapsReadAsTheirKeysJoinedByPlusAndTheGroupsByCommas)
{
    Caps caps;
    caps.groups = { Caps::Group { onboardingKeyCaps(Hotkey::doubleTapControl()), true, QStringLiteral("caption") },
        Caps::Group { onboardingKeyCaps(Hotkey { 0x28, Hotkey::command | Hotkey::shift }), false, std::nullopt } };
    EXPECT_EQ(caps.accessibilityDescription(), QStringLiteral("Super+Super, Ctrl+Shift+") + Hotkey::keyName(0x28));
    EXPECT_EQ(Caps { { Caps::Group {} } }.accessibilityDescription(), QString());
    // A chord of modifiers none of which is one of the four draws nothing.
    EXPECT_TRUE(onboardingKeyCaps(Hotkey::modifierChord(0)).isEmpty());
}

TEST(OnboardingRecapCard, ItsLabelReadsTitleDetailAndKeysAndItsChipsFitTheirNames)
{
    VenkalOnboardingShortcutRecapCard card { QStringLiteral("mic"), QStringLiteral("Vozudi Ridi"), QStringLiteral("Say the task"),
        onboardingKeyCaps(Hotkey::doubleTapCommand()) };
    EXPECT_EQ(card.accessibilityLabel(), QStringLiteral("Vozudi Ridi. Say the task. Ctrl Ctrl"));
    card.caps.clear();
    EXPECT_EQ(card.accessibilityLabel(), QStringLiteral("Vozudi Ridi. Say the task. "));
    EXPECT_EQ(VenkalOnboardingShortcutRecapCard::chipWidth(8), VenkalOnboardingShortcutRecapCard::chipMinimumWidth);
    EXPECT_GE(VenkalOnboardingShortcutRecapCard::chipWidth(30), 30 + 2 * VenkalOnboardingShortcutRecapCard::chipPadding);
    EXPECT_EQ(VenkalOnboardingShortcutRecapCard::chipOpacity(false, 0.6), 0.6);
    EXPECT_EQ(VenkalOnboardingShortcutRecapCard::chipOpacity(true, 0.6), 1.0);
}

TEST(OnboardingWaveformModel, TheStillBarsFollowTheEnvelopeAndTheEndsNeverMove)
{
    const VenkalOnboardingWaveform small { 7, 3, 3, 22 };
    const QList<qreal> still = small.bars(0.0);
    const QList<qreal> expected { 3.0, 7.47, 9.00, 10.77, 10.03, 8.70, 3.0 };
    ASSERT_EQ(still.size(), expected.size());
    for (qsizetype i = 0; i < still.size(); ++i)
        EXPECT_NEAR(still[i], expected[i], 0.01) << i;
    const VenkalOnboardingWaveform large { 23, 5, 3, 52 };
    for (double t : { 0.0, 0.37, 12.5, 7.9e8 }) {
        const QList<qreal> bars = large.bars(t);
        EXPECT_DOUBLE_EQ(bars.first(), 3.0) << t;
        EXPECT_DOUBLE_EQ(bars.last(), 3.0) << t;
        for (qreal h : bars)
            EXPECT_LE(h, 52.0 + 1e-9) << t;
    }
    EXPECT_TRUE((VenkalOnboardingWaveform { 0, 3, 3, 22 }.bars(1.0).isEmpty()));
    EXPECT_EQ((VenkalOnboardingWaveform { 1, 3, 3, 22 }.bars(1.0)), QList<qreal> { 3.0 }) << "a single bar has no swing";
    EXPECT_NE(large.bars(0.0), large.bars(0.3)) << "the bars move with the clock";
}

Loop sampleLoop(qsizetype count = 3)
{
    Loop loop;
    loop.examples = VenkalOnboardingExampleList::voiceCommandExamples(InterfaceLanguage::english).mid(0, count);
    loop.previewLabel = QStringLiteral("Preview");
    loop.listeningLabel = QStringLiteral("Listening…");
    loop.workingLabel = QStringLiteral("Working…");
    loop.createdLabel = [](const QString& app) { return QStringLiteral("Created in ") + app; };
    return loop;
}

TEST(OnboardingVozudiRidiLoopModel, EachEightSecondsTheNextRequestIsHeardWorkedOnAndCreated)
{
    struct Case {
        double elapsed;
        qsizetype index;
        BeatKind kind;
        double progress;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : { Case { 0.0, 0, BeatKind::listening, 0.0 }, Case { 1.25, 0, BeatKind::listening, 0.25 },
             Case { 2.0, 0, BeatKind::listening, 1.4 / 2.6 }, Case { 3.79, 0, BeatKind::listening, 1.0 },
             Case { 3.8, 0, BeatKind::working, 0.0 }, Case { 4.99, 0, BeatKind::working, 0.0 }, Case { 5.0, 0, BeatKind::created, 0.0 },
             Case { 7.99, 0, BeatKind::created, 0.0 }, Case { 8.0, 1, BeatKind::listening, 0.0 }, Case { 24.0, 0, BeatKind::listening, 0.0 },
             Case { -3.0, 0, BeatKind::listening, 0.0 }, Case { nan, 0, BeatKind::listening, 0.0 } }) {
        const Loop::Frame frame = Loop::frame(c.elapsed, 3, false);
        EXPECT_EQ(frame.index, c.index) << c.elapsed;
        EXPECT_EQ(frame.beat.kind, c.kind) << c.elapsed;
        EXPECT_NEAR(frame.beat.progress, c.progress, 1e-9) << c.elapsed;
    }
    // Reduced motion: the whole request at once, the beats' boundaries unchanged.
    EXPECT_EQ(Loop::frame(0.1, 3, true).beat, (Loop::Beat { BeatKind::listening, 1.0 }));
    EXPECT_EQ(Loop::frame(3.8, 3, true).beat.kind, BeatKind::working);
    EXPECT_EQ(Loop::spinnerAngle(0.25, false), 90.0);
    EXPECT_EQ(Loop::spinnerAngle(0.25, true), 0.0);
    EXPECT_EQ(Loop::frame(1.0, 0, false), (Loop::Frame { 0, Loop::Beat { BeatKind::created, 0.0 } }));
}

TEST(OnboardingVozudiRidiLoopModel, TheRequestIsTypedInWholeCharactersAndTheLinesFollowTheBeat)
{
    const QString ten = QStringLiteral("abcdefghij");
    EXPECT_EQ(Loop::typedUtterance(ten, 1.4 / 2.6), QStringLiteral("abcde"));
    EXPECT_EQ(Loop::typedUtterance(ten, 0.25), QStringLiteral("ab"));
    EXPECT_EQ(Loop::typedUtterance(ten, 0.0), QString(QChar(0x200B))) << "an empty line keeps its height";
    EXPECT_EQ(Loop::typedUtterance(ten, 7.0), ten);
    // A flag, a family and an accented letter are one character each, never split.
    const QString mixed = QStringLiteral("🇯🇵👨‍👩‍👧e\u0301x");
    EXPECT_EQ(Loop::typedUtterance(mixed, 0.5), QStringLiteral("🇯🇵👨‍👩‍👧"));
    EXPECT_EQ(Loop::typedUtterance(mixed, 0.75), QStringLiteral("🇯🇵👨‍👩‍👧e\u0301"));

    Loop loop = sampleLoop(2);
    const Loop::Frame created = Loop::frame(6.0, 2, false);
    EXPECT_EQ(loop.header(created), QStringLiteral("Created in ") + loop.examples[0].appName);
    EXPECT_EQ(loop.secondLine(created), QStringLiteral("Title Trip ideas  Content Two nights in Kyoto; Arashiyama on day two"));
    EXPECT_EQ(loop.header(Loop::frame(4.0, 2, false)), QStringLiteral("Working…"));
    EXPECT_EQ(loop.secondLine(Loop::frame(4.0, 2, false)), loop.examples[0].utterance);
    loop.examples[0].result.clear();
    EXPECT_EQ(loop.secondLine(created), loop.examples[0].utterance) << "without fields the whole request";
    EXPECT_EQ(loop.stageAccessibilityLabel(1), QStringLiteral("Preview: ") + loop.examples[1].utterance);
}

TEST(OnboardingUtteranceCardModel, EachTickFadesOutThenTheNextTextFadesInAndOneTextNeverMoves)
{
    VenkalOnboardingUtteranceCard card { { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") }, 2.2 };
    // At 2.2 s the first fades out; 0.22 s later the second fades in.
    EXPECT_TRUE(card.tick());
    EXPECT_FALSE(card.isVisible);
    EXPECT_EQ(card.accessibilityLabel(), QStringLiteral("one")) << "the label names the text at the index while faded";
    card.fadeFinished();
    EXPECT_EQ(card.index, 1);
    EXPECT_TRUE(card.isVisible);
    EXPECT_TRUE(card.tick());
    card.fadeFinished();
    EXPECT_TRUE(card.tick());
    card.fadeFinished();
    EXPECT_EQ(card.accessibilityLabel(), QStringLiteral("one")) << "after the last the first";
    EXPECT_EQ(VenkalOnboardingUtteranceCard::fadeDuration(false), 0.22);
    EXPECT_EQ(VenkalOnboardingUtteranceCard::fadeDuration(true), 0.1);

    VenkalOnboardingUtteranceCard single { { QStringLiteral("only") }, 2.2 };
    EXPECT_FALSE(single.tick());
    EXPECT_TRUE(single.isVisible);
    VenkalOnboardingUtteranceCard none;
    EXPECT_FALSE(none.tick());
    EXPECT_EQ(none.accessibilityLabel(), QString());
}

TEST(OnboardingSampleNoteModel, TheLoopSweepsHoldsAndClearsOnItsTenSecondCycle)
{
    Note note;
    note.text = QStringLiteral("0123456789");
    note.startCycleIfNeeded(100.0, false, false);
    ASSERT_EQ(note.cycleStart, 100.0);
    struct Case {
        double phase;
        bool pointer;
        double progress;
        qsizetype selected;
    };
    for (const Case& c : { Case { 0.5, false, 0, 0 }, Case { 1.0, true, 0, 0 }, Case { 1.75, true, 0.5, 5 }, Case { 2.5, true, 1, 10 },
             Case { 8.49, true, 1, 10 }, Case { 8.5, false, 1, 0 }, Case { 10.0, false, 0, 0 }, Case { -0.5, false, 0, 0 },
             Case { 21.75, true, 0.5, 5 } }) {
        note.advance(100.0 + c.phase, false);
        EXPECT_EQ(note.isCursorVisible, c.pointer) << c.phase;
        EXPECT_DOUBLE_EQ(note.cursorProgress, c.progress) << c.phase;
        EXPECT_EQ(note.selectedCharacters, c.selected) << c.phase;
    }
    // A running loop is never restarted by a new appearance.
    note.startCycleIfNeeded(150.0, false, false);
    EXPECT_EQ(note.cycleStart, 100.0);
    // Reduced motion or a user who took over: no loop starts.
    Note still;
    still.startCycleIfNeeded(1.0, false, true);
    EXPECT_FALSE(still.cycleStart);
    still.startCycleIfNeeded(1.0, true, false);
    EXPECT_FALSE(still.cycleStart);
}

TEST(OnboardingSampleNoteModel, ATakeOverEndsTheLoopOnceAndTheSelectionCountsUtf16Units)
{
    Note note;
    note.text = QStringLiteral("a😀b");
    note.startCycleIfNeeded(0.0, false, false);
    note.advance(5.0, false);
    ASSERT_EQ(note.selectedCharacters, 3);
    EXPECT_EQ(note.programmaticSelectionLength(false), 4) << "the emoji counts two UTF-16 units";
    note.selectedCharacters = 2;
    EXPECT_EQ(note.programmaticSelectionLength(false), 3);
    EXPECT_EQ(note.programmaticSelectionLength(true), std::nullopt) << "once taken over the selection is the user's";
    EXPECT_TRUE(note.takeOver(false));
    EXPECT_FALSE(note.cycleStart);
    EXPECT_FALSE(note.isCursorVisible);
    EXPECT_EQ(note.selectedCharacters, 0);
    EXPECT_FALSE(note.takeOver(true)) << "a second press does nothing more";
    note.advance(7.0, false);
    EXPECT_EQ(note.selectedCharacters, 0) << "ticks after a take-over change nothing";

    // Frozen: the fraction is clamped and the pointer put at its point, even once taken over.
    for (const double fraction : { 0.0, 0.5, 1.0, 1.7, -2.0 }) {
        Note frozen;
        frozen.text = QStringLiteral("0123456789");
        frozen.frozenSelection = fraction;
        frozen.startCycleIfNeeded(0.0, true, false);
        const double clamped = std::clamp(fraction, 0.0, 1.0);
        EXPECT_EQ(frozen.selectedCharacters, qsizetype(10 * clamped)) << fraction;
        EXPECT_EQ(frozen.isCursorVisible, clamped > 0) << fraction;
        EXPECT_FALSE(frozen.cycleStart);
    }
    Note whole;
    whole.frozenSelection = 1.0;
    whole.startCycleIfNeeded(0.0, false, false);
    EXPECT_EQ(whole.cursorOffset(), QPointF(256, 50));
}

TEST(OnboardingSmartActionsPreviewModel, TheCardWaitsForTheSelectionThenPicksShowsTheResultAndCloses)
{
    struct Case {
        double at;
        Preview::Beat beat;
    };
    for (const Case& c : { Case { 0.0, { PreviewKind::waiting } }, Case { 2.5, { PreviewKind::panel, false } },
             Case { 3.3, { PreviewKind::panel, true } }, Case { 4.5, { PreviewKind::result } }, Case { 8.5, { PreviewKind::closing } },
             Case { 12.7, { PreviewKind::panel, false } }, Case { -1.0, { PreviewKind::waiting } } }) {
        EXPECT_EQ(Preview::beat(c.at, false), c.beat) << c.at;
    }
    EXPECT_EQ(Preview::beat(-1.0, true), Preview::Beat { PreviewKind::result }) << "reduced motion shows the result, always";
    EXPECT_TRUE(Preview::isVisible({ PreviewKind::panel, false }));
    EXPECT_FALSE(Preview::isVisible({ PreviewKind::closing }));
    EXPECT_FALSE(Preview::isHighlighted({ PreviewKind::panel, false }, 0));
    EXPECT_TRUE(Preview::isHighlighted({ PreviewKind::panel, true }, 0));
    EXPECT_TRUE(Preview::isHighlighted({ PreviewKind::result }, 0));
    EXPECT_FALSE(Preview::isHighlighted({ PreviewKind::result }, 1)) << "only the first action is picked";
}

TEST(OnboardingWorkflowShowcaseModel, SevenCardsInEveryLanguageOneHighlightedAndBarsBetweenTheEdges)
{
    for (int language = 0; language < 8; ++language) {
        const auto apps = VenkalOnboardingWorkflowShowcase::apps(InterfaceLanguage(language));
        ASSERT_EQ(apps.size(), 7);
        EXPECT_EQ(apps[0].title, apps[4].title) << "both calendars create an event";
        EXPECT_FALSE(apps[6].resourceName) << "the last card is the symbol for more apps";
        EXPECT_FALSE(VenkalOnboardingWorkflowShowcase::speechPrompt(InterfaceLanguage(language)).isEmpty());
    }
    EXPECT_EQ(VenkalOnboardingWorkflowShowcase::apps(InterfaceLanguage::chinese)[3].title, QStringLiteral("起草邮件"));
    EXPECT_EQ(VenkalOnboardingWorkflowShowcase::activeCard(9, 7), 2);
    EXPECT_EQ(VenkalOnboardingWorkflowShowcase::activeCard(6, 7), 6);
    EXPECT_EQ(VenkalOnboardingWorkflowShowcase::activeCard(3, 0), 0);

    const QSizeF canvas(300, 60);
    const auto left = VenkalOnboardingWorkflowShowcase::waveformBars(12.0, canvas, true);
    const auto right = VenkalOnboardingWorkflowShowcase::waveformBars(12.0, canvas, false);
    ASSERT_EQ(left.size(), 18);
    EXPECT_NEAR(left.first().rect.center().x(), 9.0, 1e-9);
    EXPECT_NEAR(left.last().rect.center().x(), canvas.width() - 9, 1e-9);
    for (qsizetype i = 0; i < left.size(); ++i) {
        EXPECT_GE(left[i].rect.height(), 15.1 - 1e-9);
        EXPECT_LE(left[i].rect.height(), 41.0 + 1e-9);
        EXPECT_NEAR(left[i].rect.center().y(), 30.0, 1e-9);
        EXPECT_NEAR(left[i].opacity, right[left.size() - 1 - i].opacity, 1e-9) << "the sides weigh towards the microphone";
    }
    EXPECT_GT(left.last().opacity, left.first().opacity);
}

} // namespace
} // namespace venkal
