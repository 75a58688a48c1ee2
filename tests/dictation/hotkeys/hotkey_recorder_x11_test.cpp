// The shortcut recorder on a real X server: XTest presses recorded in the real widget, the
// recording registered as a global shortcut and pressed again, so what the recorder stores is
// what the desktop grabs. The widget needs Qt on xcb, so the body runs in an xcb child.
#include "dictation/hotkeys/desktop_hotkey_center.h"
#include "dictation/hotkeys/desktop_input_session.h"
#include "dictation/hotkeys/hotkey_recorder_widget.h"

#include "app/shortcuts/hotkey.h"
#include "platform/linux/x11/keyboard/xkb_keyboard_map.h"
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"

#include <QGuiApplication>
#include <QWindow>
#include <QProcess>

#include <gtest/gtest.h>

namespace venkal {
namespace {

testing::TestDesktop* recorderDesktop = nullptr;

class HotkeyRecorderX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            recorderDesktop = new testing::TestDesktop(testing::TestDesktop::Options { .windowManager = true, .accessibility = false });
    }
    static void TearDownTestSuite()
    {
        delete recorderDesktop;
        recorderDesktop = nullptr;
    }
};

// xdotool against the child's own display.
bool recorderXdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return false;
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.exitCode() == 0;
}

TEST_F(HotkeyRecorderX11Test, WhatIsRecordedIsWhatTheDesktopGrabs)
{
    if (!testing::isXcbTestChild()) {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(recorderDesktop->isRunning()) << recorderDesktop->errorText().toStdString();
        testing::runCurrentTestInXcbChild(recorderDesktop->environment());
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    XkbKeyboardMap keyboard(qgetenv("DISPLAY"));
    ASSERT_TRUE(keyboard.isAvailable());
    Hotkey stored = Hotkey::off();
    int writes = 0;
    HotkeyRecorderViewModel::Inputs inputs;
    inputs.title = QStringLiteral("Translate");
    inputs.hotkey = [&] { return stored; };
    inputs.setHotkey = [&](const Hotkey& hotkey) {
        stored = hotkey;
        ++writes;
    };
    HotkeyRecorderWidget recorder(std::move(inputs), &keyboard);
    recorder.resize(320, 120);
    recorder.show();
    recorder.activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return recorder.windowHandle() && recorder.windowHandle()->isExposed(); },
        "the recorder's window on screen"));
    ASSERT_TRUE(testing::xdotoolActivate(recorder.winId()));
    ASSERT_TRUE(testing::waitUntil([&] { return recorder.isActiveWindow(); }, "the recorder's window to take focus"));
    recorder.model().recordButtonPressed();

    // Super (Control), Alt (Option) and K, held in that order.
    ASSERT_TRUE(recorderXdotool({ QStringLiteral("keydown"), QStringLiteral("Super_L"), QStringLiteral("keydown"),
        QStringLiteral("Alt_L"), QStringLiteral("key"), QStringLiteral("k"), QStringLiteral("keyup"),
        QStringLiteral("Alt_L"), QStringLiteral("keyup"), QStringLiteral("Super_L") }));
    ASSERT_TRUE(testing::waitUntil([&] { return writes > 0; }, "the recorded shortcut"));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored, (Hotkey { 40, Hotkey::control | Hotkey::option }));
    EXPECT_FALSE(recorder.model().isCapturing());

    DesktopInputSession session(qgetenv("DISPLAY"));
    std::unique_ptr<DesktopHotkeyCenter> center = session.makeHotkeyCenter();
    int fired = 0;
    ASSERT_TRUE(center->registerHotkey(stored, {}, [&] { ++fired; }).hasValue());
    ASSERT_TRUE(recorderXdotool({ QStringLiteral("key"), QStringLiteral("super+alt+k") }));
    EXPECT_TRUE(testing::waitUntil([&] { return fired == 1; }, "the registered shortcut to fire"));
}

} // namespace
} // namespace venkal
