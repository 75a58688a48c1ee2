// How Venkal meets the desktop: what an installation puts where, the application icon, the
// main window's size on a small or scaled screen, and the tray following the desktop's light
// or dark scheme.

#include "app/design/images/venkal_app_icon.h"
#include "app/hub/venkal_resource_locator.h"
#include "app/shell/main_window.h"
#include "app/shell/menu_bar_icon_renderer.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Runs a program to its end (at most two minutes) and answers its output, or why it failed.
::testing::AssertionResult runToEnd(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return ::testing::AssertionFailure() << program.toStdString() << ": " << process.errorString().toStdString();
    if (!process.waitForFinished(120000))
        return ::testing::AssertionFailure() << program.toStdString() << " did not finish";
    const QByteArray out = process.readAll();
    if (output)
        *output = out;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return ::testing::AssertionFailure() << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString()
                                             << " exited " << process.exitCode() << ": " << out.toStdString();
    return ::testing::AssertionSuccess();
}

TEST(DesktopIntegration, InstallPutsProgramsResourcesLauncherAndIconsUnderThePrefix)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_TRUE(runToEnd(QStringLiteral(VENKAL_INSTALL_CMAKE),
        { QStringLiteral("--install"), venkal::testing::buildTreePath(QStringLiteral(VENKAL_INSTALL_BUILD_TREE)), QStringLiteral("--prefix"), prefix.path() }));
    const QDir root(prefix.path());
    const QString id = QStringLiteral(VENKAL_INSTALL_BUNDLE_IDENTIFIER);

    for (const char* program : { "bin/Venkal", "bin/VenkalClipboardReader", "bin/VenkalInputDevices" }) {
        const QFileInfo installed(root.filePath(QLatin1String(program)));
        EXPECT_TRUE(installed.isFile() && installed.isExecutable()) << program;
    }

    // The launcher entry: named by the bundle identifier, starting the installed program.
    const QString entryPath = root.filePath(QStringLiteral("share/applications/") + id + QStringLiteral(".desktop"));
    ASSERT_TRUE(QFileInfo(entryPath).isFile()) << entryPath.toStdString();
    QFile entryFile(entryPath);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(entryFile.readAll());
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=") + root.filePath(QStringLiteral("bin/Venkal")) + QStringLiteral(" %u\n")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=") + id + QLatin1Char('\n'))) << entry.toStdString();
    EXPECT_FALSE(entry.contains(QLatin1Char('@'))) << "a template value was left unfilled";
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing (Debian package desktop-file-utils)";
    QByteArray findings;
    EXPECT_TRUE(runToEnd(validator, { entryPath }, &findings));
    EXPECT_TRUE(findings.trimmed().isEmpty()) << findings.toStdString();

    // The icon in every size, in the hicolor theme, under the same name as the entry's.
    for (const int size : VenkalAppIcon::sizes()) {
        const QString icon = root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + id + QStringLiteral(".png"));
        const QImage image(icon);
        EXPECT_EQ(image.size(), QSize(size, size)) << icon.toStdString();
    }

    // The installed program finds its resources beside itself, with no checkout to help.
    qunsetenv("VENKAL_DEV_ASSET_DIR");
    VenkalResourceLocator::setExecutablePathForTesting(root.filePath(QStringLiteral("bin/Venkal")));
    const std::optional<QUrl> symbols = VenkalResourceLocator::url(QStringLiteral("Symbols/symbols"), QStringLiteral("tsv"));
    ASSERT_TRUE(symbols);
    EXPECT_TRUE(symbols->toLocalFile().startsWith(root.filePath(QStringLiteral("share/venkal/")))) << symbols->toLocalFile().toStdString();
    for (const char* folder : { "Fonts", "BrandMarks", "DesignAssets", "ProfileAvatars", "AppIcon" })
        EXPECT_TRUE(VenkalResourceLocator::directoryURL(QLatin1String(folder))) << folder;
    const QIcon windowIcon = VenkalAppIcon::icon(QStringLiteral("venkal-test-no-such-theme-icon"));
    EXPECT_TRUE(windowIcon.availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(windowIcon.availableSizes().contains(QSize(VenkalAppIcon::largestWindowSize, VenkalAppIcon::largestWindowSize)));
    EXPECT_FALSE(windowIcon.availableSizes().contains(QSize(512, 512))) << "held in memory and sent to the X server for nothing";
}

TEST(DesktopIntegration, MainWindowSizesAreHeldInsideTheScreen)
{
    struct Case {
        const char* name;
        QSize available;
        QMargins frame;
        QSize minimum;
        QSize initial;
    };
    const Case cases[] = {
        { "1920x1080, one panel", QSize(1920, 1053), QMargins(0, 37, 0, 0), QSize(1080, 680), QSize(1120, 720) },
        { "1920x1080 at scale 2", QSize(960, 513), QMargins(0, 37, 0, 0), QSize(960, 476), QSize(960, 476) },
        { "1366x768", QSize(1366, 741), QMargins(1, 30, 1, 1), QSize(1080, 680), QSize(1120, 710) },
        { "nothing left", QSize(20, 20), QMargins(0, 40, 0, 0), QSize(20, 1), QSize(20, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MainWindow::Sizes sizes = MainWindow::fittedSizes(c.available, c.frame);
        EXPECT_EQ(sizes.minimum, c.minimum);
        EXPECT_EQ(sizes.initial, c.initial);
    }
}

// A 1920 x 1080 screen at scale 2 leaves 960 x 540: the design's 1080 x 680 would be cut off.
TEST(DesktopIntegration, MainWindowFitsA1080pScreenAtScaleTwo)
{
    if (!testing::isXcbTestChild()) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display: run under xvfb-run, as ctest is";
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        testing::runCurrentTestInXcbChild(environment);
        return;
    }
    testing::ShellTestHub hub;
    MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), false);
    window.show();
    ASSERT_TRUE(testing::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, "the window"));
    const QRect available = window.screen()->availableGeometry();
    ASSERT_LT(available.width(), MainWindow::kMinimumWidth) << "a screen this test cannot tell anything on";
    EXPECT_LE(window.minimumWidth(), available.width());
    EXPECT_LE(window.minimumHeight() + MainWindow::kFrameAllowance.top(), available.height());
    EXPECT_LE(window.width(), available.width());
    EXPECT_LE(window.height() + MainWindow::kFrameAllowance.top(), available.height());
}

// A main window whose place is partly below the screen as the window manager first frames it
// (a busy machine's first start put it 300 px below, and the onboarding over it) is moved into the
// screen's free area, whole; a window manager honours the place a program asked for, as here.
TEST(DesktopIntegration, AMainWindowFramedPartlyBelowTheScreenIsMovedWholeOntoIt)
{
    if (!testing::isXcbTestChild()) {
        testing::TestDesktop desktop(testing::TestDesktop::Options {.windowManager = true, .accessibility = false});
        ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
        testing::runCurrentTestInXcbChild(desktop.environment());
        return;
    }
    testing::ShellTestHub hub;
    MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), false);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window.move(available.left() + 40, available.bottom() - window.height() / 2);
    window.show();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return window.windowHandle()->isExposed() && !window.windowHandle()->frameMargins().isNull(); }, "the window framed"));
    EXPECT_TRUE(testing::waitUntil([&] { return available.contains(window.frameGeometry()); }, "the whole window on the screen"))
        << "framed at " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on a free area of "
        << available.width() << "x" << available.height();
    EXPECT_EQ(window.frameGeometry().x(), available.left() + 40) << "moved across as well as up";
}

TEST(DesktopIntegration, TrayFollowsTheDesktopsSchemeWhereQtDoesNot)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    light.setColor(QPalette::WindowText, Qt::black);
    // Qt without the desktop's platform theme keeps a light palette on a dark desktop.
    const QPalette onDark = MenuBarIconRenderer::desktopTheme(light, DesktopColorScheme::dark);
    EXPECT_GT(MenuBarIconRenderer::colors(onDark).ink.lightnessF(), 0.8);
    EXPECT_LT(onDark.color(QPalette::Window).lightnessF(), 0.3);
    // Where Qt agrees, or the desktop states nothing, Qt's palette stands.
    EXPECT_EQ(MenuBarIconRenderer::desktopTheme(light, DesktopColorScheme::light), light);
    EXPECT_EQ(MenuBarIconRenderer::desktopTheme(light, DesktopColorScheme::noPreference), light);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    EXPECT_LT(MenuBarIconRenderer::colors(MenuBarIconRenderer::desktopTheme(dark, DesktopColorScheme::light)).ink.lightnessF(), 0.2);
}

}  // namespace
}  // namespace venkal
