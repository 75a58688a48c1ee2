#include "insertion/selection/selected_text_reader.h"

#include "clipboard-support/core/xcb_selection_pasteboard.h"
#include "clipboard-support/xcb_clipboard_source.h"
#include "insertion/selection/desktop_selection_readers.h"
#include "platform/linux/x11/windows/x11_desktop_session.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/desktop/selection_desktop_readers.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/terminal_program.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/desktop/xcb_child_test.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace venkal {
namespace {

constexpr char kSelectionDesktopTargetVariable[] = "VENKAL_SELECTION_DESKTOP_TARGET_PID";

// The user's clipboard as another client reads it (the helper's reader, in process).
std::optional<QString> selectionDesktopClipboardText()
{
    XcbClipboardSource source("CLIPBOARD", qgetenv("DISPLAY"));
    return source.plainTextString();
}

using testing::selectionDesktopReaders;

// The target application is not on the accessibility bus, as many applications are not: its
// selection can only be copied. The copy leases it by its X window and process, presses Ctrl+C
// there and gives the user's clipboard back; the accessibility-only read finds nothing.
TEST(SelectedTextReaderOnDesktop, AnApplicationWithoutAccessibilityIsReadByItsCopy)
{
    if (!testing::isXcbTestChild()) {
        const testing::TestDesktop desktop(testing::TestDesktop::Options {.windowManager = true, .accessibility = true});
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        testing::TargetApp target(desktop, testing::TargetApp::Options {.accessibility = false, .extraArguments = {}});
        ASSERT_TRUE(target.start()) << target.errorText().toStdString();
        ASSERT_TRUE(desktop.activateWindow(target.windowId()).succeeded());
        ASSERT_TRUE(target.setText(QStringLiteral("singleLine"), QStringLiteral("keep these words apart")));
        ASSERT_TRUE(target.focus(QStringLiteral("singleLine")));
        ASSERT_TRUE(target.command({{"command", "select"}, {"field", "singleLine"}, {"start", 5}, {"length", 11}}));
        testing::ClipboardOwnerProcess owner({QStringLiteral("--text"), QStringLiteral("the user's own copy")}, desktop.environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        target.mark();
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QString::fromLatin1(kSelectionDesktopTargetVariable), QString::number(target.pid()));
        testing::runCurrentTestInXcbChild(environment);
        // A round trip: every key line the target printed meanwhile has been read.
        ASSERT_TRUE(target.focus(QStringLiteral("singleLine")));
        bool copied = false;
        for (const QJsonObject& key : target.keyLinesSinceMark())
            copied = copied || key.value("text").toString() == QStringLiteral("\u0003");
        EXPECT_TRUE(copied) << target.transcript().toStdString();
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::int32_t target = qEnvironmentVariableIntValue(kSelectionDesktopTargetVariable);
    ASSERT_TRUE(testing::waitUntil([&] { return xcbFocusedProcessID() == std::optional<std::int64_t>(target); }, "the target to have the focus"));
    const DesktopSelectionReaders readers = selectionDesktopReaders();

    EXPECT_EQ(testing::resultOf(readers.selectedText->readSelectedText(false, false)), std::nullopt);
    for (const bool prefer : {false, true}) {
        SCOPED_TRACE(prefer ? "copy first" : "accessibility first");
        EXPECT_EQ(testing::resultOf(readers.selectedText->readSelectedText(true, prefer)), std::optional<QString>(QStringLiteral("these words")));
        EXPECT_EQ(selectionDesktopClipboardText(), std::optional<QString>(QStringLiteral("the user's own copy")));
    }
}

// xterm is not on the accessibility bus either, and its Ctrl+C (with Shift too) is an interrupt
// for the program it runs. What the user selected there is what xterm holds in PRIMARY: that is
// read, the program receives no byte, and the user's clipboard stays as it was.
TEST(SelectedTextReaderOnDesktop, ATerminalsSelectionIsReadFromPrimaryAndItsProgramGetsNoKey)
{
    if (!testing::isXcbTestChild()) {
        const testing::TestDesktop desktop(testing::TestDesktop::Options {.windowManager = true, .accessibility = true});
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        ASSERT_TRUE(testing::TestDesktop::missingProgram({QStringLiteral("xclip")}).isEmpty());
        testing::TerminalProgram terminal(desktop, testing::TerminalProgram::Kind::xterm);
        ASSERT_TRUE(terminal.start(QStringLiteral("What is 2+2?"))) << terminal.errorText().toStdString();
        // The first line selected with the pointer, from its first cell to past its end.
        const QString window = QString::number(terminal.windowId());
        for (const QStringList& step : {QStringList {"mousemove", "--window", window, "3", "6"}, QStringList {"mousedown", "1"},
                 QStringList {"mousemove", "--window", window, "300", "6"}, QStringList {"mouseup", "1"}})
            ASSERT_TRUE(desktop.xdotool(step).succeeded()) << step.join(' ').toStdString();
        const auto primary = [&] {
            return QString::fromUtf8(desktop.xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")}).standardOutput);
        };
        ASSERT_TRUE(testing::waitUntil([&] { return primary().startsWith(QStringLiteral("What is 2+2?")); }, "xterm to own the selection"))
            << primary().toStdString();
        testing::ClipboardOwnerProcess owner({QStringLiteral("--text"), QStringLiteral("the user's own copy")}, desktop.environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QString::fromLatin1(kSelectionDesktopTargetVariable), QString::number(terminal.pid()));
        environment.insert(QStringLiteral("VENKAL_SELECTION_DESKTOP_PRIMARY"), primary());
        testing::runCurrentTestInXcbChild(environment);
        // A key typed after the reads reaches the program after anything they made xterm send it.
        ASSERT_TRUE(terminal.focus()) << terminal.errorText().toStdString();
        ASSERT_TRUE(desktop.xdotool({QStringLiteral("key"), QStringLiteral("z")}).succeeded());
        EXPECT_TRUE(terminal.waitForReceived("z")) << "received: " << terminal.received().toHex(' ').toStdString();
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::int32_t target = qEnvironmentVariableIntValue(kSelectionDesktopTargetVariable);
    const std::optional<QString> selected = qEnvironmentVariable("VENKAL_SELECTION_DESKTOP_PRIMARY");
    ASSERT_TRUE(testing::waitUntil([&] { return xcbFocusedProcessID() == std::optional<std::int64_t>(target); }, "xterm to have the focus"));
    const DesktopSelectionReaders readers = selectionDesktopReaders();

    for (const bool prefer : {false, true}) {
        SCOPED_TRACE(prefer ? "copy first" : "accessibility first");
        EXPECT_EQ(testing::resultOf(readers.selectedText->readSelectedText(true, prefer)), selected);
        const std::optional<ContentActionSourceRepresentation> source =
            testing::resultOf(readers.selectedText->readSourceRepresentation(true, prefer, std::nullopt, false));
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->rawText, selected);
        ASSERT_TRUE(source->selectionAuthority.has_value());
        EXPECT_EQ(source->selectionAuthority->processID, target);
    }
    EXPECT_EQ(selectionDesktopClipboardText(), std::optional<QString>(QStringLiteral("the user's own copy")));
}

} // namespace
} // namespace venkal
