#include "platform/linux/qt_screen_environment.h"

#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace venkal {
namespace {

QList<ScreenDescription> qtScreens()
{
    QList<ScreenDescription> result;
    for (const QScreen* screen : QGuiApplication::screens())
        result.append({screen->name(), screen->geometry(), screen->availableGeometry()});
    return result;
}

// What both platforms must show: the screens as Qt has them, the primary as the main screen
// while no window has the focus, and one notice per resize of a top-level window, none for a
// child widget's.
void checkScreensAndWindowResizes(QtScreenEnvironment& environment)
{
    ASSERT_FALSE(QGuiApplication::screens().isEmpty());
    EXPECT_EQ(environment.screens(), qtScreens());
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    EXPECT_EQ(environment.mainScreen(), qtScreens().first());

    QSignalSpy resizes(&environment, &ScreenEnvironment::windowResized);
    QWidget window;
    window.resize(240, 160);
    auto* child = new QWidget(&window);
    child->setGeometry(10, 10, 50, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(testing::waitUntil([&] { return resizes.size() >= 1; }, "the first size of the shown window"));

    const struct {
        const char* what;
        QWidget* widget;
        QSize size;
        int notices;
    } cases[] = {
        {"top-level window", &window, QSize(320, 200), 1},
        {"child widget", child, QSize(80, 70), 0},
        {"top-level window again", &window, QSize(360, 220), 1},
    };
    for (const auto& c : cases) {
        QCoreApplication::processEvents();
        resizes.clear();
        c.widget->resize(c.size);
        if (c.widget == &window) {
            ASSERT_TRUE(testing::waitUntil([&] { return window.windowHandle()->size() == c.size; }, c.what));
        }
        // Anything late would arrive with the events that follow the resize.
        QTest::qWait(50);
        EXPECT_EQ(resizes.size(), c.notices) << c.what;
    }
}

TEST(QtScreenEnvironment, OffscreenScreensAndWindowResizes)
{
    QtScreenEnvironment environment;
    checkScreensAndWindowResizes(environment);
}

// Under a real X server (the tests' Xvfb), in a child process of this program on Qt's X11
// platform, since the program's own Qt runs offscreen.
const char* const kX11ChildVariable = "VENKAL_QT_SCREEN_ENVIRONMENT_CHILD";

// Sets or removes the root window's work area, which Qt reads as the available geometry.
void setWorkArea(const std::optional<QRect>& area)
{
    QStringList arguments{QStringLiteral("-root")};
    if (area) {
        arguments << QStringLiteral("-f") << QStringLiteral("_NET_WORKAREA") << QStringLiteral("32c")
                  << QStringLiteral("-set") << QStringLiteral("_NET_WORKAREA")
                  << QStringLiteral("%1, %2, %3, %4").arg(area->x()).arg(area->y()).arg(area->width()).arg(area->height());
    } else {
        arguments << QStringLiteral("-remove") << QStringLiteral("_NET_WORKAREA");
    }
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), arguments);
    ASSERT_TRUE(xprop.waitForFinished(10000)) << "xprop did not finish";
    ASSERT_EQ(xprop.exitCode(), 0) << xprop.readAllStandardError().toStdString();
}

TEST(QtScreenEnvironment, XServerScreensWorkAreaAndWindowResizes)
{
    if (qEnvironmentVariableIsSet(kX11ChildVariable)) {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QtScreenEnvironment environment;
        checkScreensAndWindowResizes(environment);

        // A panel reserving the bottom 40 pixels changes the available geometry: a notice, and
        // the new visible frame in the list. The work area goes away again for the tests that
        // share this display.
        const QRect frame = QGuiApplication::primaryScreen()->geometry();
        const QRect reserved(frame.x(), frame.y(), frame.width(), frame.height() - 40);
        QSignalSpy changes(&environment, &ScreenEnvironment::screenParametersChanged);
        setWorkArea(reserved);
        const bool seen = testing::waitUntil([&] { return !changes.isEmpty(); }, "a notice of the new work area");
        const auto screens = environment.screens();
        setWorkArea(std::nullopt);
        ASSERT_TRUE(seen);
        EXPECT_EQ(screens.first().visibleFrame, reserved);
        EXPECT_EQ(screens.first().frame, frame);
        return;
    }

    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "No X display (DISPLAY is not set): run the tests under xvfb-run to check the X11 screens.";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kX11ChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QtScreenEnvironment.XServerScreensWorkAreaAndWindowResizes")});
    ASSERT_TRUE(child.waitForFinished(90000)) << "the X11 child did not finish";
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
} // namespace venkal
