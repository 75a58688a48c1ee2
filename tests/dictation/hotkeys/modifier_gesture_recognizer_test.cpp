#include "dictation/hotkeys/modifier_gesture_recognizer.h"

#include "app/shortcuts/hotkey.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <vector>

namespace venkal {
namespace {

using std::chrono::milliseconds;
using Type = ModifierGestureEvent::Type;

constexpr quint32 gestureCtrl = Hotkey::control;
constexpr quint32 gestureCmd = Hotkey::command;
constexpr quint32 gestureShift = Hotkey::shift;
constexpr quint32 gestureOpt = Hotkey::option;
constexpr quint32 gestureKeyA = 38;

// One step of a script: at `atMs`, the modifiers become `modifiers` (a flags change), or a
// non-modifier key goes down or up with `modifiers` held.
struct GestureStep {
    int atMs;
    Type type;
    quint32 modifiers;
    quint32 keyCode = 0;
    // When the recognizer gets the step, if later than it happened (a busy thread).
    int handledMs = -1;
};

GestureStep flags(int atMs, quint32 modifiers) { return { atMs, Type::flagsChanged, modifiers }; }
GestureStep keyDown(int atMs, quint32 modifiers = 0) { return { atMs, Type::keyDown, modifiers, gestureKeyA }; }
GestureStep keyUp(int atMs, quint32 modifiers = 0) { return { atMs, Type::keyUp, modifiers, gestureKeyA }; }
// A press and release of one modifier alone.
std::vector<GestureStep> tap(quint32 modifier, int pressMs, int releaseMs)
{
    return { flags(pressMs, modifier), flags(releaseMs, 0) };
}
// The steps as a stalled thread hands them over: all of them at `handledMs`.
std::vector<GestureStep> handledAt(int handledMs, std::vector<GestureStep> steps)
{
    for (GestureStep& step : steps)
        step.handledMs = handledMs;
    return steps;
}

class GestureRig {
public:
    GestureRig()
        : recognizer([this](std::function<void()> action) { scheduled.push_back(std::move(action)); },
              [this] { return now; })
    {
        recognizer.setOnPostActivationTapSuppressed(
            [this](quint32 mask) { fired.append(QStringLiteral("suppressed:%1").arg(mask, 0, 16)); });
    }

    void doubleTap(quint32 identifier, quint32 modifier, const QString& name, std::function<bool()> single = {})
    {
        recognizer.addDoubleTap(identifier, modifier, single ? single : [] { return false; },
            [this, name] { fired.append(name); });
    }
    void chord(quint32 mask, const QString& name)
    {
        recognizer.setChordAction(mask, [this, name] { fired.append(name); });
    }

    // Plays the steps, running what they scheduled only after each step: actions never run
    // inside the event that recognized them.
    void play(const std::vector<GestureStep>& steps)
    {
        for (const GestureStep& step : steps) {
            const int handledMs = step.handledMs < 0 ? step.atMs : step.handledMs;
            now = milliseconds(handledMs);
            const qsizetype before = fired.size();
            recognizer.handle({ step.type, step.modifiers, step.keyCode, milliseconds(handledMs - step.atMs) });
            for (qsizetype i = before; i < fired.size(); ++i)
                ASSERT_TRUE(fired[i].startsWith(QStringLiteral("suppressed"))) << "ran inside the event";
            auto pending = std::move(scheduled);
            scheduled.clear();
            for (auto& action : pending)
                action();
        }
    }

    std::chrono::nanoseconds now { 0 };
    std::vector<std::function<void()>> scheduled;
    QStringList fired;
    ModifierGestureRecognizer recognizer;
};

std::vector<GestureStep> concat(std::initializer_list<std::vector<GestureStep>> parts)
{
    std::vector<GestureStep> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct DoubleTapCase {
    const char* name;
    std::vector<GestureStep> steps;
    QStringList expected;
};

class ModifierDoubleTapTest : public ::testing::TestWithParam<DoubleTapCase> { };

TEST_P(ModifierDoubleTapTest, RunsTheActionOnlyForAGenuineDoubleTap)
{
    GestureRig rig;
    rig.doubleTap(1, gestureCtrl, QStringLiteral("ctrl"));
    rig.doubleTap(2, gestureCmd, QStringLiteral("cmd"));
    rig.play(GetParam().steps);
    EXPECT_EQ(rig.fired, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ModifierDoubleTapTest,
    ::testing::Values(
        DoubleTapCase { "releasesFourHundredMsApart", concat({ tap(gestureCtrl, 0, 100), tap(gestureCtrl, 400, 500) }),
            { "ctrl" } },
        DoubleTapCase { "exactlyAtTheLimit", concat({ tap(gestureCtrl, 0, 100), tap(gestureCtrl, 500, 550) }),
            { "ctrl" } },
        // Too slow: nothing, and the second tap becomes the first of a new pair.
        DoubleTapCase { "releasesFiveHundredMsApartThenAThirdTap",
            concat({ tap(gestureCtrl, 0, 100), tap(gestureCtrl, 500, 600), tap(gestureCtrl, 800, 900) }),
            { "ctrl" } },
        DoubleTapCase { "tooSlowOnly", concat({ tap(gestureCtrl, 0, 100), tap(gestureCtrl, 500, 600) }), {} },
        // The taps are timed from when they happened: a stall that hands the second tap over
        // 600 ms later keeps a quick pair quick, and one that hands both over at once keeps a
        // slow pair slow.
        DoubleTapCase { "secondTapHandedOverLate",
            concat({ tap(gestureCtrl, 0, 100), handledAt(800, tap(gestureCtrl, 220, 260)) }), { "ctrl" } },
        DoubleTapCase { "slowPairHandedOverAtOnce",
            handledAt(900, concat({ tap(gestureCtrl, 0, 100), tap(gestureCtrl, 600, 700) })), {} },
        DoubleTapCase { "firstTapHeldThreeSeconds", concat({ tap(gestureCtrl, 0, 3000), tap(gestureCtrl, 3200, 3400) }),
            { "ctrl" } },
        DoubleTapCase { "letterTypedBetweenTaps",
            concat({ tap(gestureCtrl, 0, 100), { keyDown(150), keyUp(170) }, tap(gestureCtrl, 200, 300) }), {} },
        DoubleTapCase { "shiftJoinsTheFirstTap",
            concat({ { flags(0, gestureCtrl), flags(20, gestureCtrl | gestureShift), flags(40, gestureCtrl),
                         flags(60, 0) },
                tap(gestureCtrl, 200, 300) }),
            {} },
        DoubleTapCase { "otherModifierAloneBetweenTaps",
            concat({ tap(gestureCtrl, 0, 100), tap(gestureShift, 150, 200), tap(gestureCtrl, 250, 300) }), {} },
        DoubleTapCase { "mixedModifiersDoNotPair", concat({ tap(gestureCtrl, 0, 100), tap(gestureCmd, 150, 200) }),
            {} },
        DoubleTapCase { "keyHeldWhileTapping",
            concat({ { keyDown(0) }, tap(gestureCtrl, 10, 50), tap(gestureCtrl, 100, 150), { keyUp(200) } }), {} },
        DoubleTapCase { "commandHasItsOwnRegistration", concat({ tap(gestureCmd, 0, 100), tap(gestureCmd, 300, 400) }),
            { "cmd" } },
        // A third press right after the activation is swallowed with its release, reported
        // once, and starts no sequence: the tap after it is a first tap again.
        DoubleTapCase { "thirdPressAfterActivationIsSwallowed",
            concat({ tap(gestureCtrl, 0, 100), tap(gestureCtrl, 200, 300), tap(gestureCtrl, 400, 500),
                tap(gestureCtrl, 700, 750), tap(gestureCtrl, 900, 950) }),
            { "ctrl", "suppressed:1000", "ctrl" } },
        // The gate lasts 350 ms from the activating release (300 ms): a press at 649 ms is
        // still swallowed, so the taps after it pair with nothing.
        DoubleTapCase { "pressJustBeforeTheExpiryIsSwallowed",
            concat({ tap(gestureCtrl, 0, 100), tap(gestureCtrl, 200, 300), tap(gestureCtrl, 649, 700),
                tap(gestureCtrl, 800, 850) }),
            { "ctrl", "suppressed:1000" } },
        DoubleTapCase { "gateEndsAtItsExpiry",
            concat({ tap(gestureCtrl, 0, 100), tap(gestureCtrl, 200, 300), tap(gestureCtrl, 650, 700),
                tap(gestureCtrl, 800, 850) }),
            { "ctrl", "ctrl" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModifierGestureRecognizerTest, SingleTapPredicateFiresAtTheReleaseAndLeavesNoFirstTap)
{
    GestureRig rig;
    bool single = true;
    rig.doubleTap(1, gestureCtrl, QStringLiteral("base"), [&] { return single; });
    rig.play(tap(gestureCtrl, 0, 100));
    EXPECT_EQ(rig.fired, QStringList { "base" });

    // Had the first tap been kept, this tap would pair with it.
    single = false;
    rig.play(tap(gestureCtrl, 200, 300));
    EXPECT_EQ(rig.fired, QStringList { "base" });
    rig.play(tap(gestureCtrl, 400, 500));
    EXPECT_EQ(rig.fired, (QStringList { "base", "base" }));
}

TEST(ModifierGestureRecognizerTest, SeveralRegistrationsOfOneModifierRunTogetherInRegistrationOrder)
{
    GestureRig rig;
    rig.doubleTap(7, gestureCtrl, QStringLiteral("seventh"));
    rig.doubleTap(3, gestureCtrl, QStringLiteral("third"));
    rig.play(concat({ tap(gestureCtrl, 0, 100), tap(gestureCtrl, 200, 300) }));
    EXPECT_EQ(rig.fired, (QStringList { "third", "seventh" }));
}

TEST(ModifierGestureRecognizerTest, SecureInputDropsEventsAndForgetsHalfDoneGestures)
{
    GestureRig rig;
    bool secure = false;
    rig.recognizer.setSecureInputQuery([&] { return secure; });
    rig.doubleTap(1, gestureCtrl, QStringLiteral("ctrl"));
    rig.chord(gestureCtrl | gestureOpt, QStringLiteral("chord"));

    rig.play(tap(gestureCtrl, 0, 100));
    secure = true;
    rig.play(concat({ tap(gestureCtrl, 200, 300), tap(gestureCtrl, 350, 400) }));
    secure = false;
    // The first tap was forgotten: this is a first tap, not a double.
    rig.play(tap(gestureCtrl, 450, 500));
    EXPECT_TRUE(rig.fired.isEmpty());

    // A chord half held when secure input starts does not finish after it ends.
    rig.play({ flags(2000, gestureCtrl), flags(2010, gestureCtrl | gestureOpt) });
    secure = true;
    rig.play({ flags(2020, gestureCtrl) });
    secure = false;
    rig.play({ flags(2030, 0) });
    EXPECT_TRUE(rig.fired.isEmpty());
}

struct ChordCase {
    const char* name;
    std::vector<GestureStep> steps;
    int expectedRuns;
};

class ModifierChordTest : public ::testing::TestWithParam<ChordCase> { };

TEST_P(ModifierChordTest, FiresOnTheLastRelease)
{
    GestureRig rig;
    rig.chord(gestureCtrl | gestureOpt, QStringLiteral("chord"));
    rig.play(GetParam().steps);
    EXPECT_EQ(rig.fired.size(), GetParam().expectedRuns) << rig.fired.join(',').toStdString();
}

constexpr quint32 gestureCtrlOpt = gestureCtrl | gestureOpt;

INSTANTIATE_TEST_SUITE_P(Scripts, ModifierChordTest,
    ::testing::Values(
        ChordCase { "partReleasedFirst",
            { flags(0, gestureCtrl), flags(50, gestureCtrlOpt), flags(100, gestureCtrl), flags(150, 0) }, 1 },
        ChordCase { "notOnPress", { flags(0, gestureCtrl), flags(50, gestureCtrlOpt) }, 0 },
        ChordCase { "heldLongerThanTheLimit", { flags(0, gestureCtrl), flags(50, gestureCtrlOpt), flags(1300, 0) },
            0 },
        ChordCase { "heldExactlyTheLimit", { flags(0, gestureCtrl), flags(50, gestureCtrlOpt), flags(1250, 0) }, 1 },
        ChordCase { "shiftAdded",
            { flags(0, gestureCtrl), flags(50, gestureCtrlOpt), flags(80, gestureCtrlOpt | gestureShift),
                flags(100, gestureCtrlOpt), flags(150, 0) },
            0 },
        ChordCase { "keyTypedWhileHeld",
            { flags(0, gestureCtrl), flags(50, gestureCtrlOpt), keyDown(60, gestureCtrlOpt), keyUp(70, gestureCtrlOpt),
                flags(150, 0) },
            0 },
        ChordCase { "keyStillDownAtTheRelease",
            { keyDown(0), flags(10, gestureCtrl), flags(50, gestureCtrlOpt), flags(150, 0) }, 0 },
        ChordCase { "unrelatedModifierFirst", { flags(0, gestureShift), flags(50, gestureShift | gestureCtrl),
                                                  flags(60, gestureShift | gestureCtrlOpt), flags(150, 0) },
            0 },
        ChordCase { "twiceInARow",
            { flags(0, gestureCtrlOpt), flags(100, 0), flags(200, gestureOpt), flags(210, gestureCtrlOpt),
                flags(300, 0) },
            2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModifierGestureRecognizerTest, RegisteringAChordMaskAgainKeepsOnlyTheLastAction)
{
    GestureRig rig;
    rig.chord(gestureCtrlOpt, QStringLiteral("first"));
    rig.chord(gestureCtrlOpt, QStringLiteral("second"));
    rig.play({ flags(0, gestureCtrlOpt), flags(100, 0) });
    EXPECT_EQ(rig.fired, QStringList { "second" });
}

TEST(ModifierGestureRecognizerTest, RepairsHeldKeysWhoseReleaseWasMissedOnlyWhenSomeAreHeld)
{
    GestureRig rig;
    int repairs = 0;
    rig.recognizer.setHeldKeyRepair([&](QSet<quint32>& held) {
        ++repairs;
        held.clear(); // the desktop reports nothing down any more
    });
    rig.chord(gestureCtrlOpt, QStringLiteral("chord"));
    rig.play({ flags(0, gestureCtrlOpt), flags(100, 0) });
    EXPECT_EQ(repairs, 0);

    // A key whose release never arrived would block every chord without the repair.
    rig.play({ keyDown(200), flags(300, gestureCtrlOpt), flags(400, 0) });
    EXPECT_EQ(repairs, 1);
    EXPECT_EQ(rig.fired, (QStringList { "chord", "chord" }));
}

TEST(ModifierGestureRecognizerTest, ClearAllForgetsRegistrationsAndResetKeepsThem)
{
    GestureRig rig;
    rig.doubleTap(1, gestureCtrl, QStringLiteral("ctrl"));
    rig.chord(gestureCtrlOpt, QStringLiteral("chord"));

    rig.play(tap(gestureCtrl, 0, 100));
    rig.recognizer.resetGestureState();
    rig.play(tap(gestureCtrl, 200, 300)); // the first tap is gone: a new first tap
    EXPECT_TRUE(rig.fired.isEmpty());
    rig.play(tap(gestureCtrl, 400, 500));
    EXPECT_EQ(rig.fired, QStringList { "ctrl" });

    rig.recognizer.clearAll();
    EXPECT_FALSE(rig.recognizer.hasDoubleTaps());
    EXPECT_FALSE(rig.recognizer.hasChords());
    rig.play(concat({ tap(gestureCtrl, 2000, 2100), tap(gestureCtrl, 2200, 2300), { flags(2400, gestureCtrlOpt), flags(2500, 0) } }));
    EXPECT_EQ(rig.fired, QStringList { "ctrl" });
}

} // namespace
} // namespace venkal
