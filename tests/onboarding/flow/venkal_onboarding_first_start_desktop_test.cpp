// The onboarding windows at a first start on a real X server with openbox: they open from the
// main window's own show, before the window manager has placed the main window, and must end
// centred over where the manager put it, their content painted on the screen. The windows run on
// xcb in a child of the test program; the parent owns the desktop.

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/hub/app_state.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/onboarding/onboarding_windows_fixture.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>


namespace venkal {
namespace {

using testing::waitUntil;

testing::TestDesktop* firstStartDesktop = nullptr;

// The share of the pixels of `window` that the X server shows as the window draws them itself.
double shareShownAsDrawn(QWidget& window)
{
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect client(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QImage shown = window.screen()->grabWindow(0, client.x(), client.y(), client.width(), client.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size() || drawn.isNull())
        return 0;
    qsizetype same = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            same += drawn.pixel(x, y) == shown.pixel(x, y) ? 1 : 0;
    }
    return double(same) / double(drawn.width() * drawn.height());
}

// Presents the onboarding from the main window's show, as the program's main window does: Qt
// sends the show before it maps the window, so the sheet is asked for before the main window
// is even mapped.
class PresentsOnShow final : public QObject {
public:
    PresentsOnShow(TarvoRootViewModel& root, TarvoRootViewModel::OnboardingSheetKind kind) : m_root(root), m_kind(kind) { }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Once, as the program's automatic presentation is.
        if (event->type() == QEvent::Show && !m_root.isOnboardingPresented())
            m_root.presentOnboarding(TarvoRootViewModel::OnboardingEntryMode::initialSetup, m_kind);
        return false;
    }

private:
    TarvoRootViewModel& m_root;
    TarvoRootViewModel::OnboardingSheetKind m_kind;
};

class OnboardingFirstStartDesktop : public ::testing::TestWithParam<TarvoRootViewModel::OnboardingSheetKind> {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            firstStartDesktop = new testing::TestDesktop(
                testing::TestDesktop::Options { .windowManager = true, .accessibility = false, .width = 1920, .height = 1080 });
    }
    static void TearDownTestSuite()
    {
        delete firstStartDesktop;
        firstStartDesktop = nullptr;
    }

    testing::ShellTestHub hub;
};

// Moves `window` as another client than the program does (the person, the window manager).
::testing::AssertionResult moveWindow(QWidget& window, QPoint to)
{
    QProcess mover;
    mover.start(QStringLiteral("xdotool"),
        { QStringLiteral("windowmove"), QString::number(window.winId()), QString::number(to.x()), QString::number(to.y()) });
    if (mover.waitForFinished(30000) && mover.exitCode() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xdotool windowmove: " << mover.readAllStandardError().toStdString();
}

// Where a sheet over `owner` stands: centred over its frame, the whole of it within the screen's
// free area.
QPoint centredWithin(const QRect& owner, QSize sheet, const QRect& free)
{
    const QPoint centred = owner.center() - QPoint(sheet.width() / 2, sheet.height() / 2);
    return { std::clamp(centred.x(), free.left(), std::max(free.left(), free.right() + 1 - sheet.width())),
        std::clamp(centred.y(), free.top(), std::max(free.top(), free.bottom() + 1 - sheet.height())) };
}

// The window manager places the main window once it maps, after the sheet was asked for, and
// (placing it clear of what is on the screen) elsewhere than where it stood then. Moved again
// afterwards by another client than the program (the manager placing it late, the person), the
// main window takes the sheet with it, never off the screen; a sheet the person moved stays put.
TEST_P(OnboardingFirstStartDesktop, OpensCentredOverWhereTheWindowManagerPutTheMainWindowAndPainted)
{
    if (!testing::isXcbTestChild()) {
        ASSERT_TRUE(firstStartDesktop->isRunning()) << firstStartDesktop->errorText().toStdString();
        testing::runCurrentTestInXcbChild(firstStartDesktop->environment());
        return;
    }
    const TarvoRootViewModel::OnboardingSheetKind kind = GetParam();
    if (kind == TarvoRootViewModel::OnboardingSheetKind::setupSheet)
        hub.state->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("guest"), {}, {}, true });
    TarvoRootViewModel root(*hub.state);
    std::unique_ptr<TarvoRootViewWidget> view = testing::onboardingMainView(root);
    view->resize(1100, 760);
    PresentsOnShow presents(root, kind);
    view->installEventFilter(&presents);
    view->show();

    ASSERT_TRUE(waitUntil([&] { return view->windowHandle()->isExposed() && !view->windowHandle()->frameMargins().isNull(); },
        "the main window placed and framed"));
    // Made once the main window is on the screen, in the loop turn after its first expose.
    ASSERT_TRUE(waitUntil([&] { return root.onboardingSheet() != nullptr; }, "the sheet made"));
    QWidget* sheet = qobject_cast<QWidget*>(root.onboardingSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->windowHandle() && sheet->windowHandle()->isExposed()
                                    && !sheet->windowHandle()->frameMargins().isNull(); }, "the sheet framed"));
    // Read with the frames as the window manager has them now.
    const auto sheetFrame = [&] { return testing::frameOnScreen(*sheet); };
    const auto mainFrame = [&] { return testing::frameOnScreen(*view); };
    const auto offCentre = [&] { return sheetFrame().center() - mainFrame().center(); };
    EXPECT_TRUE(waitUntil([&] { return offCentre().manhattanLength() <= 4; }, "the sheet centred over the main window"))
        << QDebug::toString(sheetFrame()).toStdString() << " over " << QDebug::toString(mainFrame()).toStdString();
    // Read back from the X server, not from the widgets: a window left unpainted is black there.
    EXPECT_TRUE(waitUntil([&] { return shareShownAsDrawn(*sheet) > 0.9; }, "the sheet's content on the screen"))
        << shareShownAsDrawn(*sheet) << " of its pixels shown as drawn";

    const QRect free = sheet->screen()->availableGeometry();
    // Clear of the edges, then so low that a sheet centred over it would stand below the screen.
    for (const QPoint& to : { QPoint(40, 60), QPoint(free.width() / 2 - 500, free.bottom() - mainFrame().height() / 3) }) {
        SCOPED_TRACE(QDebug::toString(to).toStdString());
        const QRect before = mainFrame();
        ASSERT_TRUE(moveWindow(*view, to));
        ASSERT_TRUE(waitUntil([&] { return mainFrame().topLeft() != before.topLeft(); }, "the main window moved"));
        const auto offPlace = [&] {
            return sheetFrame().topLeft() - centredWithin(mainFrame(), sheetFrame().size(), free);
        };
        EXPECT_TRUE(waitUntil([&] { return offPlace().manhattanLength() <= 4; }, "the sheet over the moved main window"))
            << QDebug::toString(sheetFrame()).toStdString() << " over " << QDebug::toString(mainFrame()).toStdString();
        EXPECT_TRUE(free.contains(sheetFrame())) << QDebug::toString(sheetFrame()).toStdString();
    }

    // The person moves the sheet: it stays where they put it, and no longer follows the main
    // window. (A sheet that never settled took the person's move for the manager's placement and
    // went back.) The main window's move after it is seen once the sheet's own was answered.
    const QRect centred = sheetFrame();
    ASSERT_TRUE(moveWindow(*sheet, QPoint(free.left() + 30, free.top() + 30)));
    ASSERT_TRUE(waitUntil([&] { return sheetFrame().topLeft() != centred.topLeft(); }, "the sheet moved by the person"));
    const QRect beforeMain = mainFrame();
    ASSERT_TRUE(moveWindow(*view, QPoint(free.left() + 200, free.top() + 120)));
    ASSERT_TRUE(waitUntil([&] { return mainFrame().topLeft() != beforeMain.topLeft(); }, "the main window moved after it"));
    EXPECT_LE((sheetFrame().topLeft() - QPoint(free.left() + 30, free.top() + 30)).manhattanLength(), 40)
        << "the sheet at " << QDebug::toString(sheetFrame()).toStdString() << " after the person moved it from "
        << QDebug::toString(centred).toStdString();
    sheet->close();
}

INSTANTIATE_TEST_SUITE_P(BothSheets, OnboardingFirstStartDesktop,
    ::testing::Values(TarvoRootViewModel::OnboardingSheetKind::firstRun, TarvoRootViewModel::OnboardingSheetKind::setupSheet),
    [](const ::testing::TestParamInfo<TarvoRootViewModel::OnboardingSheetKind>& info) {
        return info.param == TarvoRootViewModel::OnboardingSheetKind::firstRun ? std::string("firstRun") : std::string("setupSheet");
    });

} // namespace
} // namespace venkal
