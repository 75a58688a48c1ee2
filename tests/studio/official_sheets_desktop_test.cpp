// A shortcut recorded into a detail sheet on a real X server (openbox, xdotool): the keys go
// through the keyboard map as the global shortcuts read them, and a chord another assistant
// holds is refused before it reaches the sheet. The widgets need Qt on xcb, so the body runs
// in an xcb child.
#include "studio/sheets/official_item_detail_sheet_widget.h"

#include "app/shell/venkal_sheet_window.h"
#include "dictation/hotkeys/hotkey_recorder_widget.h"
#include "platform/linux/x11/keyboard/xkb_keyboard_map.h"
#include "studio/sheets/official_agent_shortcut_field_widget.h"

#include "tests/studio/official_sheets_fixture.h"
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

namespace venkal {
namespace {

testing::TestDesktop* sheetsDesktop = nullptr;

class OfficialSheetsDesktop : public testing::OfficialSheetsFixture {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            sheetsDesktop = new testing::TestDesktop(testing::TestDesktop::Options { .windowManager = true, .accessibility = false });
    }
    static void TearDownTestSuite()
    {
        delete sheetsDesktop;
        sheetsDesktop = nullptr;
    }
};

bool sheetsXdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return false;
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.exitCode() == 0;
}

QStringList chord(const QString& key)
{
    return { "key", "ctrl+alt+" + key };
}

TEST_F(OfficialSheetsDesktop, AChordIsRecordedIntoTheDetailSheetAndAnotherOwnersIsRefused)
{
    if (!testing::isXcbTestChild()) {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(sheetsDesktop->isRunning()) << sheetsDesktop->errorText().toStdString();
        testing::runCurrentTestInXcbChild(sheetsDesktop->environment());
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Another assistant holds Ctrl+Alt+K.
    ExpressionWorkspace changed = workspace();
    ExpressionAgent other = ExpressionAgent::newCustomDraft();
    other.name = QStringLiteral("Mine");
    other.shortcut = Hotkey { 40, Hotkey::command | Hotkey::option };
    other.sortOrder = 40;
    changed.agents.append(other);
    hub->userData().setWorkspace(changed);

    XkbKeyboardMap keyboard(qgetenv("DISPLAY"));
    ASSERT_TRUE(keyboard.isAvailable());
    OfficialSheetServices withKeyboard = services();
    withKeyboard.keyboard = &keyboard;
    OfficialItemDetailSheetModel::Inputs inputs { entry("official.agent.voice_prompt"), withKeyboard, {}, {}, {}, {} };
    QPointer<VenkalSheetWindow> sheet = OfficialItemDetailSheetWidget::present(window.get(), std::move(inputs));
    ASSERT_TRUE(sheet);
    auto* detail = sheet->findChild<OfficialItemDetailSheetWidget*>();
    ASSERT_TRUE(detail && detail->shortcutField());
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->windowHandle() && sheet->windowHandle()->isExposed(); },
        "the sheet on screen"));
    ASSERT_TRUE(testing::xdotoolActivate(sheet->winId()));
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->isActiveWindow(); }, "the sheet to take focus"));
    QWidget* value = detail->shortcutField()->findChild<QWidget*>("official-agent-shortcut-value");
    EXPECT_EQ(value->accessibleName(), QStringLiteral("Alt+P"));

    HotkeyRecorderViewModel& recorder = detail->shortcutField()->recorder()->model();
    // The releases after a refused chord bring the recorder's own hint back: every message it
    // showed is kept.
    QStringList shown;
    QObject::connect(&recorder, &HotkeyRecorderViewModel::changed, detail, [&] {
        if (recorder.visibleFeedback())
            shown << recorder.visibleFeedback()->message;
    });
    recorder.recordButtonPressed();
    ASSERT_TRUE(sheetsXdotool(chord("k")));
    ASSERT_TRUE(testing::waitUntil([&] { return shown.contains(QStringLiteral("Already used by Mine")); }, "the refusal"))
        << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(detail->model().shortcut(), (Hotkey { 35, Hotkey::option }));
    EXPECT_EQ(value->accessibleName(), QStringLiteral("Alt+P"));
    EXPECT_TRUE(recorder.isCapturing());

    ASSERT_TRUE(sheetsXdotool(chord("j")));
    ASSERT_TRUE(testing::waitUntil([&] { return !recorder.isCapturing(); }, "the recorded shortcut"));
    EXPECT_EQ(detail->model().shortcut(), (Hotkey { 38, Hotkey::command | Hotkey::option }));
    EXPECT_EQ(value->accessibleName(), QStringLiteral("Ctrl+Alt+J"));
    EXPECT_TRUE(detail->model().isPrimaryEnabled());
    sheet->close();
}

} // namespace
} // namespace venkal
