// The sidebar divider under a real X server and window manager: the main window runs on xcb in
// a child of the test program, on a desktop of the test's own, and xdotool moves the pointer
// and presses the button as a user's mouse does. The offscreen tests send Qt events straight
// to the widget; here the events come from the X server, through Qt's own hit-testing and
// implicit grab, with the window where openbox placed it.

#include "app/shell/main_window.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/sidebar/tarvo_sidebar_divider_widget.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/desktop/xcb_child_test.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace venkal {
namespace {

// Runs xdotool on the child's display with the event loop turning, so that Qt reads what the
// X server sends while the tool works.
::testing::AssertionResult dividerDesktopXdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("xdotool"), arguments);
    const QString command = QStringLiteral("xdotool ") + arguments.join(QLatin1Char(' '));
    if (!tool.waitForStarted(10000))
        return ::testing::AssertionFailure() << command.toStdString() << ": " << tool.errorString().toStdString();
    if (!testing::waitUntil([&] { return tool.state() == QProcess::NotRunning; }, "xdotool"))
        return ::testing::AssertionFailure() << command.toStdString() << ": did not finish";
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return ::testing::AssertionFailure() << command.toStdString() << ": exit " << tool.exitCode() << ": "
                                             << tool.readAll().toStdString();
    return ::testing::AssertionSuccess();
}

QStringList dividerDesktopPoint(QPoint point)
{
    return {QString::number(point.x()), QString::number(point.y())};
}

class SidebarDividerDesktop : public ::testing::Test {
protected:
    // The middle of the divider's hit area, in screen coordinates, as the window stands now.
    QPoint dividerCentre() const
    {
        TarvoSidebarDividerWidget* divider = window->rootView()->divider();
        return divider->mapToGlobal(divider->rect().center());
    }

    // Rests the pointer on the divider and waits until Qt saw it enter.
    ::testing::AssertionResult hoverDivider()
    {
        const QPoint centre = dividerCentre();
        const ::testing::AssertionResult moved
            = dividerDesktopXdotool(QStringList {QStringLiteral("mousemove")} + dividerDesktopPoint(centre));
        if (!moved)
            return moved;
        if (!testing::waitUntil([&] { return window->rootModel().isSidebarDividerHovering(); }, "the pointer over the divider"))
            return ::testing::AssertionFailure() << "no hover at " << centre.x() << "," << centre.y() << "; window at "
                                                 << window->geometry().x() << "," << window->geometry().y();
        return ::testing::AssertionSuccess();
    }

    // Presses on the divider, moves `delta` with the button down and releases there; answers
    // the movement the divider measured.
    std::optional<QPointF> gesture(QPoint delta)
    {
        if (!hoverDivider())
            return std::nullopt;
        const QPoint start = dividerCentre();
        ended.reset();
        if (!dividerDesktopXdotool({QStringLiteral("mousedown"), QStringLiteral("1")})
            || !dividerDesktopXdotool(QStringList {QStringLiteral("mousemove")} + dividerDesktopPoint(start + delta))
            || !dividerDesktopXdotool({QStringLiteral("mouseup"), QStringLiteral("1")}))
            return std::nullopt;
        if (!testing::waitUntil([&] { return ended.has_value(); }, "the divider's gesture to end"))
            return std::nullopt;
        return ended;
    }

    // Waits out the fold animation; the divider stands somewhere else afterwards.
    ::testing::AssertionResult settledAt(int sidebarWidth)
    {
        return testing::waitUntil([&] { return window->rootView()->sidebarWidth() == sidebarWidth; }, "the sidebar's fold");
    }

    QWindow* handle() const { return window->windowHandle(); }

    testing::ShellTestHub hub;
    std::unique_ptr<MainWindow> window;
    std::optional<QPointF> ended;
};

TEST_F(SidebarDividerDesktop, PointerClicksAndDragsFoldTheSidebarAndLeaveNoCursorBehind)
{
    if (!testing::isXcbTestChild()) {
        const QString missing = testing::TestDesktop::missingProgram({QStringLiteral("xdotool")});
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        testing::TestDesktop desktop(testing::TestDesktop::Options {.windowManager = true, .accessibility = false});
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        testing::runCurrentTestInXcbChild(desktop.environment());
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The pointer starts in a corner the window does not reach, so the divider sees it arrive.
    ASSERT_TRUE(dividerDesktopXdotool(QStringList {QStringLiteral("mousemove")}
        + dividerDesktopPoint(screen.bottomRight() - QPoint(2, 2))));

    window = std::make_unique<MainWindow>(*hub.state, QStringLiteral("venkal-main-window"), true);
    window->show();
    ASSERT_TRUE(testing::waitUntil([&] { return handle() && handle()->isExposed(); }, "the main window on screen"));
    ASSERT_FALSE(window->frameGeometry().contains(screen.bottomRight() - QPoint(2, 2)));
    TarvoRootViewModel& model = window->rootModel();
    ASSERT_FALSE(model.isSidebarCollapsed());
    ASSERT_TRUE(settledAt(198));
    TarvoSidebarDividerWidget* divider = window->rootView()->divider();
    const auto gestureEnded = divider->onGestureEnded;
    ASSERT_TRUE(gestureEnded);
    divider->onGestureEnded = [&](QPointF translation) {
        ended = translation;
        gestureEnded(translation);
    };

    // Over the divider the window shows the divider's own cursor, and nothing is overridden.
    ASSERT_TRUE(hoverDivider());
    EXPECT_EQ(handle()->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A hand that shakes a little still clicks: the fold toggles.
    std::optional<QPointF> moved = gesture(QPoint(3, -3));
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, QPointF(3, -3));
    EXPECT_TRUE(model.isSidebarCollapsed());
    ASSERT_TRUE(settledAt(80));

    // 24 to the right is no drag yet; one more unfolds.
    moved = gesture(QPoint(24, 0));
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, QPointF(24, 0));
    EXPECT_TRUE(model.isSidebarCollapsed());
    moved = gesture(QPoint(40, 2));
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, QPointF(40, 2));
    EXPECT_FALSE(model.isSidebarCollapsed());
    ASSERT_TRUE(settledAt(198));

    // Left folds, and only beyond 24.
    moved = gesture(QPoint(-24, 0));
    ASSERT_TRUE(moved);
    EXPECT_FALSE(model.isSidebarCollapsed());
    moved = gesture(QPoint(-40, 0));
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, QPointF(-40, 0));
    EXPECT_TRUE(model.isSidebarCollapsed());
    ASSERT_TRUE(settledAt(80));

    // The drag left nothing global behind: the divider still shows its own cursor, and away
    // from it the window shows the arrow again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(divider->cursor().shape(), Qt::SplitHCursor);
    ASSERT_TRUE(hoverDivider());
    EXPECT_EQ(handle()->cursor().shape(), Qt::SplitHCursor);
    const QPoint page = window->mapToGlobal(QPoint(window->width() / 2 + 100, window->height() / 2));
    ASSERT_TRUE(dividerDesktopXdotool(QStringList {QStringLiteral("mousemove")} + dividerDesktopPoint(page)));
    ASSERT_TRUE(testing::waitUntil([&] { return !model.isSidebarDividerHovering(); }, "the pointer to leave the divider"));
    EXPECT_EQ(handle()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A plain click unfolds again.
    moved = gesture(QPoint(0, 0));
    ASSERT_TRUE(moved);
    EXPECT_FALSE(model.isSidebarCollapsed());
}

}  // namespace
}  // namespace venkal
