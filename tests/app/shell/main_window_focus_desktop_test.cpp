// The main window's focus under a real X server and window manager, on xcb in a child of the
// test program: a window shown at a start that the program sees mapped only after the person
// went on to another window leaves the keyboard with that window.

#include "app/shell/main_window.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace venkal {
namespace {

// xdotool on the child's display, its output; none when it failed. It blocks without turning
// the event loop: the program sees nothing of the X server meanwhile, as one busy at its start.
std::optional<QByteArray> focusDesktopXdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput().trimmed();
}

quint64 activeWindow()
{
    return focusDesktopXdotool({ QStringLiteral("getactivewindow") }).value_or(QByteArray()).toULongLong();
}

// Asks `condition` again and again without turning the event loop, until it holds or the test's
// deadline: each answer is an xdotool run that waits on the X server, which paces the asking.
bool holdsWithoutEvents(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

TEST(MainWindowFocusDesktop, AWindowMappedAfterThePersonWentOnLeavesThemTheKeyboard)
{
    if (!testing::isXcbTestChild()) {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool"), QStringLiteral("xterm") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        testing::TestDesktop desktop(testing::TestDesktop::Options { .windowManager = true, .accessibility = false });
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        testing::runCurrentTestInXcbChild(desktop.environment());
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The window the person goes on to, another program's.
    const QString title = QStringLiteral("venkal-focus-test-other-window");
    QProcess other;
    other.start(QStringLiteral("xterm"), { QStringLiteral("-title"), title, QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("600") });
    ASSERT_TRUE(other.waitForStarted(30000));
    const std::optional<QByteArray> found = focusDesktopXdotool(
        { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$') });
    ASSERT_TRUE(found && !found->isEmpty());
    const quint64 otherWindow = found->split('\n').constFirst().toULongLong();

    testing::ShellTestHub hub;
    MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), true);
    window.show();
    const quint64 mainWindow = window.winId();
    // The window manager maps it and gives it the focus, while the program reads no event.
    ASSERT_TRUE(holdsWithoutEvents([&] { return activeWindow() == mainWindow; })) << "active: " << activeWindow();
    // The person goes on to the other window before the program sees its own mapped.
    ASSERT_TRUE(focusDesktopXdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(otherWindow) }));
    ASSERT_TRUE(holdsWithoutEvents([&] { return activeWindow() == otherWindow; }));

    ASSERT_TRUE(testing::waitUntil([&] { return window.windowHandle()->isExposed(); }, "the program to see its window mapped"));
    // Whatever the program asked of the window manager by then is done once the manager has
    // moved the other window, asked for afterwards.
    const auto otherGeometry = [&] {
        return focusDesktopXdotool({ QStringLiteral("getwindowgeometry"), QString::number(otherWindow) }).value_or(QByteArray());
    };
    const QByteArray before = otherGeometry();
    ASSERT_TRUE(focusDesktopXdotool({ QStringLiteral("windowmove"), QString::number(otherWindow), QStringLiteral("61"), QStringLiteral("67") }));
    ASSERT_TRUE(testing::waitUntil([&] { return otherGeometry() != before; }, "the other window moved")) << before.toStdString();
    EXPECT_EQ(activeWindow(), otherWindow) << "the main window took the keyboard back";
    other.kill();
    other.waitForFinished(10000);
}

} // namespace
} // namespace venkal
