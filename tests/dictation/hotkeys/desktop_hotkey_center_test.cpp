#include "dictation/hotkeys/desktop_hotkey_center.h"

#include "dictation/hotkeys/hotkey_recorder_view_model.h"

#include "app/shortcuts/hotkey.h"
#include "platform/fake/injected_key_grabs.h"
#include "platform/fake/scripted_keyboard_map.h"
#include "tests/support/runner/warning_log.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Grab = InjectedKeyGrabs::Grab;

// The scripted map's real masks: Shift 0x01, Lock 0x02, Control 0x04, Alt 0x08, Num Lock 0x10,
// Super 0x40. Keycodes are evdev's: K is 45, C 54, Escape 9.
constexpr quint32 centerAltMask = 0x08;
constexpr quint32 centerKeycodeK = 45;
constexpr quint32 centerAnsiK = 40;
constexpr quint32 centerAnsiEscape = 53;

class DesktopHotkeyCenterTest : public ::testing::Test {
protected:
    DesktopHotkeyCenterTest() { makeCenter(); }

    void makeCenter()
    {
        DesktopHotkeyCenter::Dependencies dependencies;
        dependencies.grabs = &grabs;
        dependencies.keyboard = &keyboard;
        dependencies.rawKeyboardEventsAvailable = [this] { return rawEventsAvailable; };
        dependencies.keyboardObservationPermitted = [this] { return observationPermitted; };
        dependencies.clock = [this] { return now; };
        center = std::make_unique<DesktopHotkeyCenter>(std::move(dependencies));
    }

    std::function<void()> logs(const QString& name)
    {
        return [this, name] { ran.append(name); };
    }

    static void runLoopTurn() { QCoreApplication::sendPostedEvents(); }

    // The warnings of "venkal.hotkeys" while `body` runs; standard output stays empty.
    static QString refusedLine(const char* what, int status, const Hotkey& hotkey)
    {
        return QStringLiteral("venkal.hotkeys Failed to register %1: %2 (%3)")
            .arg(QLatin1String(what))
            .arg(status)
            .arg(hotkey.displayString());
    }

    static QStringList loggedWhile(const std::function<void()>& body)
    {
        ::testing::internal::CaptureStdout();
        QStringList lines;
        {
            test::WarningLog log(QStringLiteral("venkal.hotkeys"));
            body();
            lines = test::WarningLog::lines();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the log is the one channel";
        return lines;
    }

    InjectedKeyGrabs grabs;
    ScriptedKeyboardMap keyboard;
    bool rawEventsAvailable = true;
    bool observationPermitted = true;
    std::chrono::nanoseconds now { 0 };
    QStringList ran;
    std::unique_ptr<DesktopHotkeyCenter> center;
};

TEST_F(DesktopHotkeyCenterTest, GrabsEveryLockVariantAndRunsTheActionALoopTurnAfterThePress)
{
    const auto id = center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("k"));
    ASSERT_TRUE(id);
    EXPECT_EQ(grabs.grabs,
        (QList<Grab> { { centerKeycodeK, centerAltMask }, { centerKeycodeK, centerAltMask | 0x02 },
            { centerKeycodeK, centerAltMask | 0x10 }, { centerKeycodeK, centerAltMask | 0x12 } }));

    // Caps Lock on: the press still reaches the shortcut.
    ASSERT_TRUE(grabs.press(centerKeycodeK, centerAltMask | 0x02));
    ASSERT_TRUE(grabs.press(centerKeycodeK, centerAltMask));
    EXPECT_TRUE(ran.isEmpty()) << "an action ran inside the key event";
    runLoopTurn();
    EXPECT_EQ(ran, (QStringList { "k", "k" }));
    EXPECT_TRUE(center->isGrabbedPress(centerKeycodeK, Hotkey::option));
    EXPECT_FALSE(center->isGrabbedPress(centerKeycodeK, Hotkey::option | Hotkey::shift));
}

TEST_F(DesktopHotkeyCenterTest, ARefusedCombinationFailsConsumesItsIdentifierAndLeavesNoGrab)
{
    const auto first = center->registerHotkey({ 8, Hotkey::option }, {}, logs("c"));
    ASSERT_TRUE(first);
    grabs.refuse(centerKeycodeK, centerAltMask, 10);

    Result<quint32, HotkeyRegistrationFailure> refused = 0u;
    EXPECT_EQ(loggedWhile([&] { refused = center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("k")); }),
        QStringList { refusedLine("hotkey", 10, { centerAnsiK, Hotkey::option }) });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HotkeyRegistrationFailure::systemRegistrationFailed(10));
    for (const Grab& grab : grabs.grabs)
        EXPECT_NE(grab.keycode, centerKeycodeK);

    const auto next = center->registerHotkey({ 9, Hotkey::option }, {}, logs("v"));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, *first + 2) << "the failed registration took an identifier";
}

TEST_F(DesktopHotkeyCenterTest, ACombinationAlreadyHeldIsRefusedAndTheFirstKeepsWorking)
{
    ASSERT_TRUE(center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("first")));
    Result<quint32, HotkeyRegistrationFailure> second = 0u;
    EXPECT_EQ(loggedWhile([&] { second = center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("second")); }),
        QStringList { refusedLine("hotkey", 10, { centerAnsiK, Hotkey::option }) });
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), HotkeyRegistrationFailure::systemRegistrationFailed(10));
    // A transient key on the same combination is refused alike.
    std::optional<quint32> transient;
    EXPECT_EQ(loggedWhile([&] { transient = center->registerTransientHotkey(centerAnsiK, Hotkey::option, logs("transient")); }),
        QStringList { refusedLine("transient hotkey", 10, { centerAnsiK, Hotkey::option }) });
    EXPECT_FALSE(transient);

    grabs.press(centerKeycodeK, centerAltMask);
    runLoopTurn();
    EXPECT_EQ(ran, QStringList { "first" });
}

// While a shortcut recorder records, the program's own global shortcuts are chords being
// recorded: a grabbed press reaches the recording, which says who holds it, and a double tap is
// the recorder's own to read; neither starts what it starts (a dictation). Once the recording
// ends, or its recorder is gone, they act again.
TEST_F(DesktopHotkeyCenterTest, WhileARecorderRecordsTheProgramsShortcutsReachTheRecordingInsteadOfActing)
{
    const Hotkey held { centerAnsiK, Hotkey::option };
    ASSERT_TRUE(center->registerHotkey(held, {}, logs("k")));
    ASSERT_TRUE(center->registerHotkey(Hotkey::doubleTapControl(), {}, logs("tap")));
    const auto doubleTapControl = [&](int atMs) {
        for (const int offset : { 0, 200 }) {
            now = std::chrono::milliseconds(atMs + offset);
            center->handleModifierGestureEvent({ ModifierGestureEvent::Type::flagsChanged, Hotkey::control, 133 });
            now += std::chrono::milliseconds(50);
            center->handleModifierGestureEvent({ ModifierGestureEvent::Type::flagsChanged, 0, 133 });
        }
    };
    HotkeyRecorderViewModel::Inputs inputs;
    std::optional<Hotkey> written;
    inputs.setHotkey = [&written](const Hotkey& hotkey) { written = hotkey; };
    inputs.validationFeedbackProvider = [held](const Hotkey& hotkey) -> std::optional<HotkeyValidationFeedback> {
        if (hotkey == held)
            return HotkeyValidationFeedback { QStringLiteral("Already used by Standup notes"), QStringLiteral("Choose another.") };
        return std::nullopt;
    };
    auto recorder = std::make_unique<HotkeyRecorderViewModel>(inputs);
    recorder->recordButtonPressed();
    ASSERT_TRUE(grabs.press(centerKeycodeK, centerAltMask));
    doubleTapControl(0);
    runLoopTurn();
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u',').toStdString();
    ASSERT_TRUE(recorder->visibleFeedback());
    EXPECT_EQ(recorder->visibleFeedback()->message, QStringLiteral("Already used by Standup notes"));
    EXPECT_EQ(recorder->visibleFeedback()->tone, HotkeyRecorderViewModel::FeedbackTone::warning);
    EXPECT_TRUE(recorder->isCapturing());
    EXPECT_FALSE(written);

    recorder->stopCapture();
    ASSERT_TRUE(grabs.press(centerKeycodeK, centerAltMask));
    doubleTapControl(2000);
    runLoopTurn();
    EXPECT_EQ(ran, (QStringList { "k", "tap" }));

    recorder->recordButtonPressed();
    recorder.reset();
    ASSERT_TRUE(grabs.press(centerKeycodeK, centerAltMask));
    runLoopTurn();
    EXPECT_EQ(ran, (QStringList { "k", "tap", "k" }));
}

// A chord another program holds never reaches this program's windows: while a recorder records,
// the center asks the desktop about a chord pressed that is none of ours, lets a free one go at
// once, and tells the recording when another program holds it. Outside a recording nothing is
// asked.
TEST_F(DesktopHotkeyCenterTest, WhileARecorderRecordsAChordAnotherProgramHoldsIsSaidToIt)
{
    constexpr quint32 keycodeC = 54;
    constexpr quint32 ansiC = 8;
    // Ctrl+Alt+C on this desktop (the stored Command is Ctrl).
    grabs.refuse(keycodeC, centerAltMask | 0x04);
    const auto pressRaw = [&](quint32 keycode, quint32 modifiers) {
        center->handleModifierGestureEvent({ ModifierGestureEvent::Type::keyDown, modifiers, keycode });
        center->handleModifierGestureEvent({ ModifierGestureEvent::Type::keyUp, modifiers, keycode });
        runLoopTurn();
    };
    HotkeyRecorderViewModel::Inputs inputs;
    std::optional<Hotkey> written;
    inputs.setHotkey = [&written](const Hotkey& hotkey) { written = hotkey; };
    HotkeyRecorderViewModel recorder(inputs);

    pressRaw(keycodeC, Hotkey::command | Hotkey::option);
    EXPECT_TRUE(grabs.requests.isEmpty()) << "asked outside a recording";

    recorder.recordButtonPressed();
    pressRaw(keycodeC, Hotkey::command | Hotkey::option);
    ASSERT_TRUE(recorder.visibleFeedback());
    EXPECT_EQ(recorder.visibleFeedback()->message,
        QStringLiteral("Another program already uses %1. Choose another shortcut.")
            .arg(Hotkey { ansiC, Hotkey::command | Hotkey::option }.displayString()));
    EXPECT_EQ(recorder.visibleFeedback()->tone, HotkeyRecorderViewModel::FeedbackTone::warning);
    EXPECT_TRUE(recorder.isCapturing());
    EXPECT_FALSE(written);
    EXPECT_TRUE(grabs.grabs.isEmpty()) << "a refused probe holds nothing";

    // A free chord is let go at once and says nothing; the recorder takes it from its window.
    recorder.recordButtonPressed();
    pressRaw(centerKeycodeK, Hotkey::option);
    EXPECT_FALSE(recorder.recorderFeedback());
    EXPECT_TRUE(grabs.grabs.isEmpty());
    EXPECT_EQ(grabs.requests.filter(QStringLiteral("ungrab ")).size(), 1) << grabs.requests.join(u',').toStdString();
}

// The owner registers every shortcut again after each settings, workspace, account or
// permission change: a combination another client holds is reported once, not once per pass,
// and again only after it registered in between.
TEST_F(DesktopHotkeyCenterTest, ATakenCombinationIsReportedOnceAcrossRegistrationPasses)
{
    grabs.refuse(centerKeycodeK, centerAltMask, 10);
    const auto pass = [&] {
        center->clearAll(true);
        EXPECT_FALSE(center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("k")));
        EXPECT_TRUE(center->registerHotkey({ 8, Hotkey::option }, {}, logs("c")));
    };
    EXPECT_EQ(loggedWhile([&] {
        pass();
        pass();
        pass();
    }),
        QStringList { refusedLine("hotkey", 10, { centerAnsiK, Hotkey::option }) });

    // Freed, registered, then taken again: a new failure, reported again.
    grabs.refused.clear();
    EXPECT_EQ(loggedWhile([&] {
        center->clearAll(true);
        EXPECT_TRUE(center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("k")));
    }),
        QStringList {});
    // While held it cannot be taken: a pass without it lets it go, then another client takes it.
    center->clearAll(true);
    runLoopTurn();
    grabs.refuse(centerKeycodeK, centerAltMask, 10);
    EXPECT_EQ(loggedWhile(pass), QStringList { refusedLine("hotkey", 10, { centerAnsiK, Hotkey::option }) });
}

// A registration pass must not open a gap in which the desktop hands a press of an unchanged
// shortcut to the focused window: its grab is never let go. What the pass drops is let go a
// loop turn later and runs nothing in between; a changed shortcut is grabbed anew.
TEST_F(DesktopHotkeyCenterTest, ARegistrationPassKeepsTheGrabsOfUnchangedShortcutsAndLetsTheOthersGo)
{
    ASSERT_TRUE(center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("old k")));
    ASSERT_TRUE(center->registerHotkey({ 8, Hotkey::option }, {}, logs("c")));
    const QList<Grab> before = grabs.grabs;

    const auto countK = [&] {
        int held = 0;
        for (const Grab& grab : grabs.grabs)
            held += grab.keycode == centerKeycodeK;
        return held;
    };

    center->clearAll(true);
    EXPECT_EQ(grabs.grabs, before) << "the pass let a grab go before it was over";
    ASSERT_TRUE(center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("new k")));
    EXPECT_EQ(countK(), 4) << "the unchanged shortcut was grabbed a second time";
    // The C shortcut is gone from this pass; its press, while its grab lasts, runs nothing.
    EXPECT_TRUE(grabs.press(54, centerAltMask));
    EXPECT_TRUE(center->isGrabbedPress(54, Hotkey::option)) << "the press is ours, not typed elsewhere";
    runLoopTurn();
    EXPECT_TRUE(ran.isEmpty()) << ran.join(", ").toStdString();
    EXPECT_FALSE(grabs.press(54, centerAltMask)) << "the dropped shortcut still holds its key";

    ASSERT_TRUE(grabs.press(centerKeycodeK, centerAltMask));
    runLoopTurn();
    EXPECT_EQ(ran, QStringList { "new k" }) << "the press ran the cleared registration's action";

    // A pass that moves the shortcut to Alt+Shift+K grabs the new combination and lets Alt+K go.
    center->clearAll(true);
    ASSERT_TRUE(center->registerHotkey({ centerAnsiK, Hotkey::option | Hotkey::shift }, {}, logs("shift k")));
    runLoopTurn();
    EXPECT_FALSE(grabs.press(centerKeycodeK, centerAltMask));
    ASSERT_TRUE(grabs.press(centerKeycodeK, centerAltMask | 0x01));
    runLoopTurn();
    EXPECT_EQ(ran, (QStringList { "new k", "shift k" }));

    // The center's end lets go of grabs still parked.
    center->clearAll(true);
    center.reset();
    EXPECT_TRUE(grabs.grabs.isEmpty());
}

struct UnsafeCase {
    const char* name;
    Hotkey hotkey;
    const char* line;
};

class DesktopHotkeyCenterUnsafeTest : public DesktopHotkeyCenterTest,
                                      public ::testing::WithParamInterface<UnsafeCase> { };

TEST_P(DesktopHotkeyCenterUnsafeTest, IsRefusedBeforeAnythingIsGrabbed)
{
    Result<quint32, HotkeyRegistrationFailure> result = 0u;
    EXPECT_EQ(loggedWhile([&] { result = center->registerHotkey(GetParam().hotkey, {}, logs("unsafe")); }),
        QStringList { QStringLiteral("venkal.hotkeys ") + QString::fromUtf8(GetParam().line) });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), HotkeyRegistrationFailure::unsafeShortcut());
    EXPECT_TRUE(grabs.grabs.isEmpty());
    EXPECT_FALSE(center->modifierGestureMonitorsInstalled());
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, DesktopHotkeyCenterUnsafeTest,
    ::testing::Values(UnsafeCase { "noModifier", { centerAnsiK, 0 }, "Refusing to register unsafe hotkey: K" },
        UnsafeCase { "commandC", { 8, Hotkey::command }, "Refusing to register unsafe hotkey: Ctrl+C" },
        UnsafeCase { "commandSpace", { 49, Hotkey::command }, "Refusing to register unsafe hotkey: Ctrl+Space" },
        UnsafeCase { "chordWithCommandAndShift", Hotkey::modifierChord(Hotkey::command | Hotkey::shift),
            "Refusing to register unsafe hotkey: Ctrl+Shift" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopHotkeyCenterTest, WithoutADisplayKeyShortcutsFailAtHandlerInstallation)
{
    grabs.connectionErrorCode = 1;
    makeCenter();
    Result<quint32, HotkeyRegistrationFailure> result = 0u;
    std::optional<quint32> transient;
    EXPECT_EQ(loggedWhile([&] {
        result = center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("k"));
        transient = center->registerTransientHotkey(centerAnsiEscape, 0, logs("escape"));
    }),
        QStringList { "venkal.hotkeys Failed to install hotkey handler: 1" })
        << "one missing display is said once";
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), HotkeyRegistrationFailure::eventHandlerInstallationFailed(1));
    EXPECT_FALSE(transient);

    // Gestures do not need the grabs.
    EXPECT_TRUE(center->registerHotkey(Hotkey::doubleTapControl(), {}, logs("tap")));
}

TEST_F(DesktopHotkeyCenterTest, GestureMonitorFailuresConsumeNoIdentifierAndLeaveKeyShortcutsWorking)
{
    const auto key = center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("k"));
    ASSERT_TRUE(key);

    observationPermitted = false;
    const auto refused = center->registerHotkey(Hotkey::doubleTapControl(), {}, logs("tap"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HotkeyRegistrationFailure::accessibilityPermissionRequired());

    observationPermitted = true;
    rawEventsAvailable = false;
    const auto unavailable = center->registerHotkey(Hotkey::modifierChord(Hotkey::control | Hotkey::option), {}, logs("chord"));
    ASSERT_FALSE(unavailable);
    EXPECT_EQ(unavailable.error(), HotkeyRegistrationFailure::eventMonitoringUnavailable());
    EXPECT_FALSE(center->modifierGestureMonitorsInstalled());

    rawEventsAvailable = true;
    const auto tap = center->registerHotkey(Hotkey::doubleTapControl(), {}, logs("tap"));
    ASSERT_TRUE(tap);
    EXPECT_EQ(*tap, *key + 1);
    grabs.press(centerKeycodeK, centerAltMask);
    runLoopTurn();
    EXPECT_EQ(ran, QStringList { "k" });
}

TEST_F(DesktopHotkeyCenterTest, GesturesFireFromTheIntakesEventsOnlyWhileTheMonitorsAreInstalled)
{
    ASSERT_TRUE(center->registerHotkey(Hotkey::doubleTapControl(), {}, logs("tap")));
    const auto tapControl = [&](int atMs) {
        now = std::chrono::milliseconds(atMs);
        center->handleModifierGestureEvent({ ModifierGestureEvent::Type::flagsChanged, Hotkey::control, 133 });
        now += std::chrono::milliseconds(50);
        center->handleModifierGestureEvent({ ModifierGestureEvent::Type::flagsChanged, 0, 133 });
    };
    tapControl(0);
    tapControl(200);
    EXPECT_TRUE(ran.isEmpty());
    runLoopTurn();
    EXPECT_EQ(ran, QStringList { "tap" });

    // Removed monitors see nothing, and the registration went with them.
    center->clearAll(false);
    EXPECT_FALSE(center->modifierGestureMonitorsInstalled());
    tapControl(2000);
    tapControl(2200);
    runLoopTurn();
    EXPECT_EQ(ran, QStringList { "tap" });
}

// The owner registers every shortcut again after each settings, workspace, account or
// permission change; the permission refresh at start-up runs such a pass right when a user may
// make the first double tap. The pass keeps the first tap, and the gate of an activation.
TEST_F(DesktopHotkeyCenterTest, ARegistrationPassBetweenTwoTapsKeepsTheFirstTap)
{
    const auto registerTap = [&] { ASSERT_TRUE(center->registerHotkey(Hotkey::doubleTapCommand(), {}, logs("tap"))); };
    const auto press = [&](int atMs, quint32 modifiers) {
        now = std::chrono::milliseconds(atMs);
        center->handleModifierGestureEvent({ ModifierGestureEvent::Type::flagsChanged, modifiers, 37 });
    };
    const auto pass = [&] {
        center->clearAll(true);
        registerTap();
    };
    registerTap();
    press(0, Hotkey::command);
    press(60, 0);
    pass();
    press(180, Hotkey::command);
    pass(); // also while the second tap is held
    press(240, 0);
    runLoopTurn();
    EXPECT_EQ(ran, QStringList { "tap" });

    // A third tap inside the gate's window after a pass is still swallowed, not a new first tap.
    pass();
    press(300, Hotkey::command);
    press(340, 0);
    press(700, Hotkey::command);
    press(740, 0);
    runLoopTurn();
    EXPECT_EQ(ran, QStringList { "tap" });

    // Rebuilt monitors start over.
    press(2000, Hotkey::command);
    press(2040, 0);
    center->rebuildModifierGestureMonitors();
    registerTap();
    press(2100, Hotkey::command);
    press(2140, 0);
    runLoopTurn();
    EXPECT_EQ(ran, QStringList { "tap" });
}

TEST_F(DesktopHotkeyCenterTest, TransientKeysSurviveClearAllAndEndWhenRemoved)
{
    ASSERT_TRUE(center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("k")));
    const auto escape = center->registerTransientHotkey(centerAnsiEscape, 0, logs("escape"));
    ASSERT_TRUE(escape) << "a transient key without modifiers is not refused as unsafe";

    center->clearAll(true);
    runLoopTurn(); // the pass is over: what it did not register again is let go
    EXPECT_FALSE(grabs.press(centerKeycodeK, centerAltMask));
    ASSERT_TRUE(grabs.press(9, 0));
    ASSERT_TRUE(grabs.press(9, 0x10)); // Num Lock on
    runLoopTurn();
    EXPECT_EQ(ran, (QStringList { "escape", "escape" }));

    center->removeTransientHotkey(*escape);
    EXPECT_TRUE(grabs.grabs.isEmpty());
    center->removeTransientHotkey(*escape); // unknown now: nothing happens
}

TEST_F(DesktopHotkeyCenterTest, FollowsTheLayoutAndFallsBackToTheAnsiPosition)
{
    ASSERT_TRUE(center->registerHotkey({ centerAnsiK, Hotkey::option }, {}, logs("k")));
    // A change that leaves K where it was (a program remapping a spare key, as typing tools
    // do) keeps the grab: let go and taken again, a press in between reached the focused window.
    grabs.requests.clear();
    keyboard.setKey(99, 'z');
    EXPECT_TRUE(grabs.requests.isEmpty()) << grabs.requests.join(", ").toStdString();
    // A layout change puts K on a lower key: the shortcut follows what the keys type, grabbed
    // at the new key before the old grab goes.
    keyboard.setKey(30, 'k');
    EXPECT_EQ(grabs.requests, (QStringList { QStringLiteral("grab 30"), QStringLiteral("ungrab 45") }));
    EXPECT_TRUE(grabs.grabs.contains(Grab { 30, centerAltMask }));
    EXPECT_FALSE(grabs.grabs.contains(Grab { centerKeycodeK, centerAltMask }));
    ASSERT_TRUE(grabs.press(30, centerAltMask));
    runLoopTurn();
    EXPECT_EQ(ran, QStringList { "k" });

    // No key of the layout types the grave accent: the US position is grabbed.
    EXPECT_EQ(center->desktopKeycode(50), 49u);
    EXPECT_EQ(center->desktopModifiers(Hotkey::command | Hotkey::control | Hotkey::option | Hotkey::shift),
        0x04u | 0x40u | 0x08u | 0x01u);
}

TEST_F(DesktopHotkeyCenterTest, AModifierTheKeymapLacksIsRefusedRatherThanGrabbingTheBareKey)
{
    keyboard.masks.remove(KeyboardMap::Modifier::super);
    Result<quint32, HotkeyRegistrationFailure> result = 0u;
    EXPECT_EQ(loggedWhile([&] {
        result = center->registerHotkey({ centerAnsiK, Hotkey::control | Hotkey::option }, {}, logs("k"));
    }),
        QStringList { refusedLine("hotkey", 2, { centerAnsiK, Hotkey::control | Hotkey::option }) });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), HotkeyRegistrationFailure::systemRegistrationFailed(2));
    EXPECT_TRUE(grabs.grabs.isEmpty());
}

} // namespace
} // namespace venkal
