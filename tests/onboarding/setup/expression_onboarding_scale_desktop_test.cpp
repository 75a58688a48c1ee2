// The onboarding windows at scale 2 on a 1920x1080 X server with openbox, whose frame arrives
// only once a window is mapped: the first-run window and the setup sheet each end whole on the
// screen (frame included) and centred over the main window as far as the screen lets them.
// The windows run on xcb in a child of the test program; the parent owns the desktop.

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "onboarding/chrome/onboarding_sheet_placement.h"
#include "onboarding/flow/venkal_onboarding_flow.h"
#include "onboarding/setup/expression_onboarding_sheet.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/onboarding/onboarding_windows_fixture.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::waitUntil;

testing::TestDesktop* scaleDesktop = nullptr;

class OnboardingAtScaleTwoDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            scaleDesktop = new testing::TestDesktop(
                testing::TestDesktop::Options { .windowManager = true, .accessibility = false, .width = 1920, .height = 1080 });
    }
    static void TearDownTestSuite()
    {
        delete scaleDesktop;
        scaleDesktop = nullptr;
    }

    void runOnDesktop()
    {
        ASSERT_TRUE(scaleDesktop->isRunning()) << scaleDesktop->errorText().toStdString();
        QProcessEnvironment environment = scaleDesktop->environment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        testing::runCurrentTestInXcbChild(environment);
    }

    // As at a first start the first-run window opens before the main window is on the screen
    // (`show` false); the main window shows after it.
    void makeMainWindow(bool show = true)
    {
        root = std::make_unique<TarvoRootViewModel>(*hub.state);
        view = testing::onboardingMainView(*root);
        view->resize(520, 300);
        if (show)
            showMainWindow();
    }

    void showMainWindow()
    {
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->windowHandle()->isExposed() && !view->windowHandle()->frameMargins().isNull(); },
            "the main window framed"));
        // Off the middle of the 960x540 points, so that "over it" is not "in the middle".
        view->move(60, 40);
        ASSERT_TRUE(waitUntil([&] { return testing::frameOnScreen(*view).topLeft() == QPoint(60, 40); }, "the main window moved"));
    }

    // Whole within the free area with its frame, and over the main window where the screen has room.
    void expectWholeAndOverTheMainWindow(QWidget& window, bool over = true)
    {
        ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed()
                                        && !window.windowHandle()->frameMargins().isNull(); }, "the window framed"));
        const QRect free = window.QWidget::screen()->availableGeometry();
        EXPECT_TRUE(waitUntil([&] { return free.contains(testing::frameOnScreen(window)); }, "the window whole on the screen"))
            << QDebug::toString(testing::frameOnScreen(window)).toStdString() << " on " << QDebug::toString(free).toStdString();
        if (!over)
            return;
        const OnboardingSheetPlacement::Placed placed = OnboardingSheetPlacement::place(
            window.size(), window.windowHandle()->frameMargins(), free, testing::frameOnScreen(*view));
        EXPECT_TRUE(waitUntil([&] { return testing::frameOnScreen(window).topLeft() == placed.frameTopLeft; }, "the window over the main window"))
            << QDebug::toString(testing::frameOnScreen(window)).toStdString() << " over " << QDebug::toString(testing::frameOnScreen(*view)).toStdString();
    }

    testing::ShellTestHub hub;
    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<TarvoRootViewWidget> view;
};

TEST_F(OnboardingAtScaleTwoDesktop, TheFirstRunWindowIsWholeOnTheScreen)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(960, 540));
    ASSERT_NO_FATAL_FAILURE(makeMainWindow());
    root->presentOnboarding();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<VenkalOnboardingFlow*>(root->onboardingSheet()); }, "the first-run window"));
    expectWholeAndOverTheMainWindow(*qobject_cast<QWidget*>(root->onboardingSheet()));
}

TEST_F(OnboardingAtScaleTwoDesktop, AtAFirstStartTheFirstRunWindowIsWholeOnTheScreen)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(makeMainWindow(false));
    root->presentOnboarding();
    ASSERT_NO_FATAL_FAILURE(showMainWindow());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<VenkalOnboardingFlow*>(root->onboardingSheet()); }, "the first-run window"));
    expectWholeAndOverTheMainWindow(*qobject_cast<QWidget*>(root->onboardingSheet()), false);
}

TEST_F(OnboardingAtScaleTwoDesktop, TheSetupSheetIsWholeOnTheScreen)
{
    if (!testing::isXcbTestChild()) {
        runOnDesktop();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(makeMainWindow());
    hub.state->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("guest"), {}, {}, true });
    root->presentOnboarding(TarvoRootViewModel::OnboardingEntryMode::initialSetup, TarvoRootViewModel::OnboardingSheetKind::setupSheet);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ExpressionOnboardingSheet*>(root->onboardingSheet()); }, "the setup sheet"));
    expectWholeAndOverTheMainWindow(*qobject_cast<QWidget*>(root->onboardingSheet()));
}

} // namespace
} // namespace venkal
