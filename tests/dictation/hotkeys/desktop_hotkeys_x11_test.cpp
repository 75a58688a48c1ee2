// Global shortcuts, gestures and the interaction monitors on a real X server: each test
// starts its own Xvfb and openbox (grabs are per display, and tests run in parallel), presses
// keys through XTest with xdotool and reads what the target application received.
#include "dictation/hotkeys/desktop_hotkey_center.h"
#include "dictation/hotkeys/desktop_input_session.h"
#include "dictation/hotkeys/raw_input_intake.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "dictation/writeback/interaction_anchor_handler.h"
#include "dictation/writeback/interaction_anchor_monitors.h"

#include "app/hub/hub_recording_state.h"
#include "app/shortcuts/hotkey.h"
#include "platform/linux/x11/keyboard/x_global_key_grabs.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/prepared_for_display.h"
#include "tests/support/desktop/killed_key_holder.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/warning_log.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace venkal {
namespace {

constexpr quint32 x11AnsiK = 40;
constexpr quint32 x11AnsiJ = 38;
constexpr quint32 x11AnsiY = 16;

// A desktop, the target application focused in its single-line field, and the input session
// of this process on that desktop.
class DesktopHotkeysX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString missing = testing::TestDesktop::missingProgram({ "Xvfb", "openbox", "xdotool", "setxkbmap" });
        ASSERT_TRUE(missing.isEmpty()) << "not installed: " << missing.toStdString();
        desktop = std::make_unique<testing::TestDesktop>(testing::TestDesktop::Options { true, false, 1024, 768 });
        ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
        target = std::make_unique<testing::TargetApp>(*desktop, testing::TargetApp::Options { false, {} });
        ASSERT_TRUE(target->start()) << target->errorText().toStdString();
        ASSERT_TRUE(target->command({ { "command", "activate" } })) << target->errorText().toStdString();
        ASSERT_TRUE(target->focus(QStringLiteral("singleLine"))) << target->errorText().toStdString();
        session = std::make_unique<DesktopInputSession>(desktop->displayName());
        center = session->makeHotkeyCenter([this] { return secureInput; });
    }

    void TearDown() override
    {
        center.reset();
        session.reset();
        target.reset();
        desktop.reset();
    }

    std::function<void()> logs(const QString& name)
    {
        return [this, name] { ran.append(name); };
    }

    void xdotool(const QStringList& arguments)
    {
        const testing::DesktopToolRun run = desktop->xdotool(arguments);
        ASSERT_TRUE(run.succeeded()) << run.description.toStdString();
    }

    // Every raw event the server made so far has reached the intake, and what it scheduled
    // has run.
    void settleRawInput()
    {
        ASSERT_TRUE(XRawInputStream::shared(desktop->displayName())->sync());
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::sendPostedEvents();
    }

    // A shortcut registered last and pressed last: once its action ran, every earlier grabbed
    // press has been read.
    void pressSentinelAndWait()
    {
        ASSERT_TRUE(center->registerHotkey({ x11AnsiJ, Hotkey::option }, {}, logs("sentinel")));
        xdotool({ "key", "alt+j" });
        ASSERT_TRUE(testing::waitUntil([&] { return ran.contains("sentinel"); }, "the sentinel shortcut"));
        ran.removeAll(QStringLiteral("sentinel"));
    }

    std::unique_ptr<testing::TestDesktop> desktop;
    std::unique_ptr<testing::TargetApp> target;
    std::unique_ptr<DesktopInputSession> session;
    std::unique_ptr<DesktopHotkeyCenter> center;
    QStringList ran;
    bool secureInput = false;
};

TEST_F(DesktopHotkeysX11Test, AGrabbedShortcutFiresOncePerPressAndNeverReachesTheFocusedWindow)
{
    ASSERT_TRUE(center->registerHotkey({ x11AnsiK, Hotkey::option }, {}, logs("k")));
    target->mark();
    xdotool({ "key", "alt+k" });
    ASSERT_TRUE(testing::waitUntil([&] { return ran.size() == 1; }, "the shortcut's action"));

    // Held for longer than the auto-repeat delay: still one action.
    xdotool({ "keydown", "alt+k" });
    QThread::msleep(900);
    xdotool({ "keyup", "alt+k" });
    // Caps Lock on: the same shortcut.
    xdotool({ "key", "Caps_Lock" });
    xdotool({ "key", "alt+k" });
    xdotool({ "key", "Caps_Lock" });
    pressSentinelAndWait();
    EXPECT_EQ(ran, (QStringList { "k", "k", "k" }));

    for (const QJsonObject& line : target->keyLinesSinceMark())
        EXPECT_NE(line.value("text").toString().toLower(), QStringLiteral("k")) << "the window got the shortcut's key";
}

// A start opens the grabs' connection on another thread, beside the application object; the
// grabs made next on the GUI thread take it, with the server's auto-repeat answer, and their
// grabs hold on it.
TEST_F(DesktopHotkeysX11Test, GrabsTakeTheConnectionOpenedForThemOnAnotherThread)
{
    std::shared_ptr<XGlobalKeyGrabs::Connection> opened;
    std::promise<std::shared_ptr<XGlobalKeyGrabs::Connection>> preparing
        = PreparedForDisplay<XGlobalKeyGrabs::Connection>::expect(desktop->displayName());
    std::thread([&] {
        opened = XGlobalKeyGrabs::Connection::open(desktop->displayName());
        preparing.set_value(opened);
    }).join();
    ASSERT_EQ(opened->error, 0);
    ASSERT_NE(opened->connection, nullptr);

    XGlobalKeyGrabs grabs(desktop->displayName());
    EXPECT_EQ(opened->connection, nullptr) << "the grabs opened a connection of their own";
    EXPECT_EQ(grabs.connectionError(), 0);
    EXPECT_TRUE(grabs.hasDetectableAutoRepeat());
    const quint32 keycodeY = *center->desktopKeycode(x11AnsiY);
    const quint32 alt = center->desktopModifiers(Hotkey::option);
    ASSERT_TRUE(grabs.grab(keycodeY, alt, 0));
    XGlobalKeyGrabs other(desktop->displayName());
    EXPECT_FALSE(other.grab(keycodeY, alt, 0)) << "the grab is not held on the taken connection";
    grabs.ungrab(keycodeY, alt, 0);
    EXPECT_TRUE(other.grab(keycodeY, alt, 0));
}

TEST_F(DesktopHotkeysX11Test, ACombinationAnotherClientHoldsFailsAndLeavesNoGrabOfOurs)
{
    XGlobalKeyGrabs other(desktop->displayName());
    const quint32 keycodeK = *center->desktopKeycode(x11AnsiK);
    const quint32 alt = center->desktopModifiers(Hotkey::option);
    // The other client holds only the Num Lock variant: ours must undo the three it got.
    ASSERT_TRUE(other.grab(keycodeK, alt | 0x10, 0)); // Mod2: Num Lock on the default keymap

    ::testing::internal::CaptureStdout();
    std::optional<test::WarningLog> log(std::in_place, QStringLiteral("venkal.hotkeys"));
    const auto refused = center->registerHotkey({ x11AnsiK, Hotkey::option }, {}, logs("k"));
    const QStringList lines = test::WarningLog::lines();
    log.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(lines, QStringList { QStringLiteral("venkal.hotkeys Failed to register hotkey: 10 (%1)")
                                       .arg(Hotkey { x11AnsiK, Hotkey::option }.displayString()) });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HotkeyRegistrationFailure::systemRegistrationFailed(10));

    // Nothing of ours is left: the plain press reaches the window.
    target->mark();
    xdotool({ "key", "alt+k" });
    ASSERT_TRUE(target->waitForLine(
        [](const QJsonObject& line) {
            return line.value("event") == "key" && line.value("type") == "press"
                && line.value("text").toString().toLower() == "k";
        },
        "alt+k in the target window"));
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(DesktopHotkeysX11Test, GesturesWorkUnderXTestPresses)
{
    ASSERT_TRUE(center->registerHotkey(Hotkey::doubleTapCommand(), [] { return false; }, logs("double")));
    ASSERT_TRUE(center->registerHotkey(Hotkey::modifierChord(Hotkey::control | Hotkey::option), {}, logs("chord")));

    // Command is the desktop's Control: two taps, 150 ms apart.
    xdotool({ "key", "--delay", "150", "Control_L", "Control_L" });
    settleRawInput();
    EXPECT_EQ(ran, QStringList { "double" });

    // A letter between the taps cancels the sequence.
    ran.clear();
    QThread::msleep(500);
    xdotool({ "key", "--delay", "80", "Control_L", "a", "Control_L" });
    settleRawInput();
    EXPECT_TRUE(ran.isEmpty());

    // Control is Super, Option is Alt: the chord fires on the last release.
    QThread::msleep(500);
    xdotool({ "keydown", "Super_L", "keydown", "Alt_L", "keyup", "Alt_L" });
    settleRawInput();
    EXPECT_TRUE(ran.isEmpty()) << "fired before the release";
    xdotool({ "keyup", "Super_L" });
    settleRawInput();
    EXPECT_EQ(ran, QStringList { "chord" });

    // Secure input: nothing.
    ran.clear();
    secureInput = true;
    QThread::msleep(500);
    xdotool({ "key", "--delay", "150", "Control_L", "Control_L" });
    settleRawInput();
    EXPECT_TRUE(ran.isEmpty());
}

// A run SIGKILLed with its paste chord down (Ctrl and V pressed through XTest, never released)
// left Ctrl held for the whole desktop: no tap of Ctrl was a tap any more. The next start's
// keyboard releases what the killed one recorded, and the double tap of Ctrl is seen again.
TEST_F(DesktopHotkeysX11Test, ADoubleTapIsSeenAfterTheStartThatFollowsAPasteKilledWithItsChordDown)
{
    // The killed run's process listened to its own shortcuts: this one starts after the kill.
    center.reset();
    session.reset();
    const QByteArray display = desktop->displayName();
    const std::optional<std::uint16_t> control = XTestSyntheticKeyboard(nullptr, display).modifierKeyCode(SyntheticModifier::control);
    ASSERT_TRUE(control);
    // V of the ANSI layout, as the paste chord sends it.
    constexpr std::uint16_t v = 55;
    ASSERT_TRUE(testing::killWithKeysDown(display, {*control, v}));
    // The next start: its keyboard is made as the program makes it, before the shortcuts are
    // listened to.
    const auto next = std::make_shared<XTestSyntheticKeyboard>(XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display)), display);
    ASSERT_TRUE(next->isAvailable());
    session = std::make_unique<DesktopInputSession>(display);
    center = session->makeHotkeyCenter([this] { return secureInput; });
    ASSERT_TRUE(center->registerHotkey(Hotkey::doubleTapCommand(), [] { return false; }, logs("double")));
    settleRawInput();
    xdotool({ "key", "--delay", "150", "Control_L", "Control_L" });
    settleRawInput();
    EXPECT_EQ(ran, QStringList { "double" });
}

TEST_F(DesktopHotkeysX11Test, ShortcutsFollowALayoutChange)
{
    // Y sits where Z is on a German keyboard.
    ASSERT_TRUE(center->registerHotkey({ x11AnsiY, Hotkey::option }, {}, logs("y")));
    const std::optional<quint32> usKeycode = center->desktopKeycode(x11AnsiY);
    const testing::DesktopToolRun layout = desktop->setxkbmap({ "de" });
    ASSERT_TRUE(layout.succeeded()) << layout.description.toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return center->desktopKeycode(x11AnsiY) != usKeycode; }, "the German layout"));
    // The layout is read before the shortcuts follow it: a press in between reaches no grab.
    ASSERT_TRUE(testing::waitUntil([&] {
        const std::optional<quint32> moved = center->desktopKeycode(x11AnsiY);
        return moved && center->isGrabbedPress(*moved, Hotkey::option);
    }, "the shortcut grabbed at its new key"));

    xdotool({ "key", "alt+y" });
    ASSERT_TRUE(testing::waitUntil([&] { return ran.contains("y"); }, "the shortcut on the moved key"));
}

TEST_F(DesktopHotkeysX11Test, OneEscapeReachesTheDispatcherOnceAndEveryPressIsHandled)
{
    HubRecordingState recording;
    int dispatched = 0;
    InteractionAnchorHandler::Dependencies handlerDependencies;
    handlerDependencies.recording = &recording;
    InteractionAnchorHandler handler(std::move(handlerDependencies));
    InteractionAnchorMonitors::Dependencies dependencies;
    dependencies.handler = &handler;
    dependencies.recording = &recording;
    dependencies.takeEscape = [&] {
        ++dispatched;
        return true;
    };
    RawInputIntake* intake = &session->intake();
    dependencies.keyCodeForKeycode = [intake](quint32 keycode) { return intake->keyCodeForKeycode(keycode); };
    dependencies.currentModifiers = [intake] { return intake->modifierState().modifiers(); };
    InteractionAnchorMonitors monitors(std::move(dependencies));
    intake->setMonitors(&monitors);

    // Escape in another application: one dispatch from the global monitor.
    xdotool({ "key", "Escape" });
    settleRawInput();
    EXPECT_EQ(dispatched, 1);

    // With Escape grabbed as a transient key, the grab's action is the one dispatch; the
    // raw press is not a second.
    ASSERT_TRUE(center->registerTransientHotkey(53, 0, [&] { ++dispatched; }));
    xdotool({ "key", "Escape" });
    pressSentinelAndWait();
    settleRawInput();
    EXPECT_EQ(dispatched, 2);

    xdotool({ "key", "a", "b", "c" });
    settleRawInput();
    const quint64 counted = session->tracker().currentRevision();
    EXPECT_GE(counted, 5u);
    EXPECT_EQ(recording.handledExpressionWritebackInteractionRevision(), counted);
    intake->setMonitors(nullptr);
}

// The person's presses wherever they go, here into another application: each key, Escape told as
// such, and each click, in the desktop's order, all of them by the time a settle returns, with no
// loop turn between; the modifier keys and the press of one of our own shortcuts are not among them.
TEST_F(DesktopHotkeysX11Test, ThePersonsPressesReachTheCenterButForItsOwnShortcutsAndTheModifiers)
{
    using Press = HotkeyCenter::PersonPress;
    std::vector<Press::Kind> presses;
    center->setOnPersonPress([&](const Press& press) { presses.push_back(press.kind); });
    ASSERT_TRUE(center->registerHotkey({ x11AnsiK, Hotkey::option }, {}, logs("shortcut")));
    settleRawInput();
    presses.clear();

    xdotool({ "key", "a", "shift+b", "Escape" });
    xdotool({ "click", "1" });
    center->settlePersonPresses();
    EXPECT_EQ(presses, (std::vector<Press::Kind> { Press::Kind::key, Press::Kind::key, Press::Kind::escape, Press::Kind::button }));

    presses.clear();
    xdotool({ "key", "alt+k", "ctrl+alt" });
    pressSentinelAndWait();
    settleRawInput();
    EXPECT_TRUE(ran.contains("shortcut"));
    EXPECT_TRUE(presses.empty()) << presses.size() << " presses told of a shortcut's keys";

    center->setOnPersonPress({});
    xdotool({ "key", "a" });
    settleRawInput();
    EXPECT_TRUE(presses.empty()) << "a removed callback still called";
}

// A shortcut's action and the person's other presses reach the program by different ways, either
// of them late; the desktop's times, which the action and each press carry, give their order: a
// key typed, a grabbed shortcut, another key, a modifier chord, a click.
TEST_F(DesktopHotkeysX11Test, AShortcutsActionAndThePersonsPressesCarryTheDesktopsTimesInItsOrder)
{
    using Press = HotkeyCenter::PersonPress;
    std::vector<Press> presses;
    center->setOnPersonPress([&](const Press& press) { presses.push_back(press); });
    std::vector<std::optional<quint32>> actionTimes;
    const auto timed = [&](const QString& name) {
        return [this, &actionTimes, name] {
            ran.append(name);
            actionTimes.push_back(center->actionPressTime());
        };
    };
    ASSERT_TRUE(center->registerHotkey({ x11AnsiK, Hotkey::option }, {}, timed("grab")));
    ASSERT_TRUE(center->registerHotkey(Hotkey::modifierChord(Hotkey::control | Hotkey::option), {}, timed("chord")));
    settleRawInput();
    presses.clear();

    xdotool({ "key", "a" });
    xdotool({ "key", "alt+k" });
    ASSERT_TRUE(testing::waitUntil([&] { return ran.contains("grab"); }, "the grabbed shortcut"));
    xdotool({ "key", "b" });
    // Control is Super, Option is Alt: the chord fires on the last release.
    xdotool({ "keydown", "Super_L", "keydown", "Alt_L", "keyup", "Alt_L", "keyup", "Super_L" });
    settleRawInput();
    xdotool({ "click", "1" });
    center->settlePersonPresses();

    ASSERT_EQ(ran, (QStringList { "grab", "chord" }));
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_FALSE(center->actionPressTime()) << "a press time told outside any action";
    const std::vector<std::optional<quint32>> order
        = { presses[0].serverTime, actionTimes[0], presses[1].serverTime, actionTimes[1], presses[2].serverTime };
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(order[i].has_value() && *order[i] != 0) << "no desktop time";
        if (i > 0) {
            EXPECT_GT(qint32(*order[i] - *order[i - 1]), 0) << *order[i - 1] << " then " << *order[i];
        }
    }
}

// Escape is grabbed only while a recording or its processing runs; the grab's own press ends
// it (the recording is cancelled from the action) and the next Escape must reach the focused
// window, whichever lock is on, also when the Escape is held past the cancel.
TEST_F(DesktopHotkeysX11Test, ATransientEscapeEndedByItsOwnPressLetsTheNextEscapeThrough)
{
    struct Case {
        const char* name;
        QStringList locks; // keys toggled on before and off after
        bool heldPastTheCancel;
    };
    const Case cases[] = {
        { "no lock", {}, false },
        { "Num Lock", { "Num_Lock" }, false },
        { "Caps Lock and Num Lock", { "Caps_Lock", "Num_Lock" }, false },
        { "Escape held while the grab goes", {}, true },
    };
    const auto escapesSinceMark = [&] {
        int count = 0;
        for (const QJsonObject& line : target->keyLinesSinceMark())
            count += line.value("type") == "press" && line.value("key").toInt() == Qt::Key_Escape;
        return count;
    };
    constexpr quint32 escapeKeyCode = 53;
    // Pressed last: once its action ran, every earlier grabbed press has been read.
    int sentinels = 0;
    ASSERT_TRUE(center->registerHotkey({ x11AnsiJ, Hotkey::option }, {}, [&] { ++sentinels; }));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (const QString& lock : test.locks)
            xdotool({ "key", lock });
        int cancelled = 0;
        std::optional<quint32> escape;
        // As the recording's cancel does: a loop turn after the press, from the grab's action.
        escape = center->registerTransientHotkey(escapeKeyCode, 0, [&] {
            ++cancelled;
            center->removeTransientHotkey(*escape);
        });
        ASSERT_TRUE(escape);
        target->mark();
        if (test.heldPastTheCancel) {
            xdotool({ "keydown", "Escape" });
            ASSERT_TRUE(testing::waitUntil([&] { return cancelled == 1; }, "the grab's action"));
            xdotool({ "keyup", "Escape" });
        } else {
            xdotool({ "key", "Escape" });
            ASSERT_TRUE(testing::waitUntil([&] { return cancelled == 1; }, "the grab's action"));
        }
        xdotool({ "key", "Escape" });
        EXPECT_TRUE(testing::waitUntil([&] { return escapesSinceMark() == 1; }, "the next Escape in the target window"))
            << "the Escape grab outlived its registration";
        const int sentinelsBefore = sentinels;
        xdotool({ "key", "alt+j" });
        ASSERT_TRUE(testing::waitUntil([&] { return sentinels > sentinelsBefore; }, "the sentinel shortcut"));
        EXPECT_EQ(escapesSinceMark(), 1) << "the grabbed Escape reached the window";
        EXPECT_EQ(cancelled, 1);
        for (const QString& lock : test.locks)
            xdotool({ "key", lock });
    }
}

} // namespace
} // namespace venkal
