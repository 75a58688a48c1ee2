// The onboarding windows' measures on a 1920x1080 screen at scale 1 and at scale 2 (a screen
// of 960x540 points), with the window manager's frame: each window whole on the screen and over
// the main window, the permissions step centred, a step taller than the window scrolled to its
// focused button, and the practice's rail and boxes at the sizes the design gives them.

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "onboarding/chrome/onboarding_sheet_placement.h"
#include "onboarding/chrome/venkal_onboarding_chrome_widget.h"
#include "onboarding/flow/venkal_onboarding_flow.h"
#include "onboarding/practice/expression_onboarding_practice_page_model.h"
#include "onboarding/practice/expression_onboarding_practice_page_widget.h"
#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_widget.h"
#include "onboarding/setup/expression_onboarding_sheet.h"
#include "onboarding/setup/expression_onboarding_sheet_widget.h"
#include "onboarding/setup/steps/expression_onboarding_step_widgets.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/onboarding/onboarding_windows_fixture.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::waitUntil;
using LayoutStep = ExpressionOnboardingSheetModel::Step;

std::string shown(const QRect& rect)
{
    return QDebug::toString(rect).toStdString();
}

// The screen 1920x1080 with frames around windows, at the scale asked for.
void runAtScale(int scale)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testing::runCurrentTestInXcbChild(testing::offscreenScreenWithFrames(dir, QSize(1920, 1080), scale));
}

class ExpressionOnboardingSheetLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::isXcbTestChild())
            return;
        root = std::make_unique<TarvoRootViewModel>(*hub.state);
        view = testing::onboardingMainView(*root);
        // The main window off the screen's middle, so that "over it" is not "in the middle".
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        view->resize(free.width() / 3, free.height() / 3);
        view->move(free.left() + free.width() / 8, free.top() + free.height() / 4);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible() && !view->windowHandle()->frameMargins().isNull(); }, "the main window"));
    }

    // The window whole within the screen's free area, frame included, and centred over the main
    // window as far as the screen lets it be.
    void expectPlacedOverTheMainWindow(QWidget& window)
    {
        const QRect free = window.QWidget::screen()->availableGeometry();
        const QRect frame = testing::frameOnScreen(window);
        EXPECT_TRUE(free.contains(frame)) << "frame " << shown(frame) << " on " << shown(free);
        const OnboardingSheetPlacement::Placed placed = OnboardingSheetPlacement::place(
            window.size(), window.windowHandle()->frameMargins(), free, testing::frameOnScreen(*view));
        EXPECT_EQ(frame.topLeft(), placed.frameTopLeft) << "frame " << shown(frame) << " over " << shown(testing::frameOnScreen(*view));
        if (frame.width() < free.width() && frame.height() < free.height()) {
            EXPECT_LE(std::abs(frame.center().x() - testing::frameOnScreen(*view).center().x()), 1);
            EXPECT_LE(std::abs(frame.center().y() - testing::frameOnScreen(*view).center().y()), 1);
        }
    }

    // The control inside the viewport's visible part once it has the focus.
    void expectScrolledToOnFocus(QScrollArea& viewport, QWidget& control)
    {
        QWidget* window = control.window();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }, "the window active"));
        control.setFocus(Qt::TabFocusReason);
        const auto inView = [&] {
            const QRect at(control.mapTo(viewport.viewport(), QPoint(0, 0)), control.size());
            return viewport.viewport()->rect().contains(at);
        };
        EXPECT_TRUE(waitUntil(inView, "the focused control in view")) << control.objectName().toStdString();
    }

    void firstRunWindow()
    {
        // The first-run window: over the main window, whole, its action within the screen.
        root->presentOnboarding();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<VenkalOnboardingFlow*>(root->onboardingSheet()); }, "the first-run window"));
        auto* flow = qobject_cast<VenkalOnboardingFlow*>(root->onboardingSheet());
        ASSERT_TRUE(waitUntil([&] { return flow->isVisible() && !flow->windowHandle()->frameMargins().isNull(); }, "its frame"));
        expectPlacedOverTheMainWindow(*flow);
        QAbstractButton* action = flow->chrome()->actionBar()->primaryButtons().value(0);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(flow->QWidget::screen()->availableGeometry().contains(QRect(action->mapToGlobal(QPoint(0, 0)), action->size())));
    }

    void setupSheet()
    {
        // The setup sheet on its permissions step.
        hub.state->userData().setPermissions({ false, false });
        hub.state->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("guest"), {}, {}, true });
        hub.state->saveOnboardingProgress(ExpressionProfile {}, qint64(LayoutStep::permissions), false);
        root->presentOnboarding(TarvoRootViewModel::OnboardingEntryMode::initialSetup, TarvoRootViewModel::OnboardingSheetKind::setupSheet);
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<ExpressionOnboardingSheet*>(root->onboardingSheet()); }, "the setup sheet"));
        auto* sheet = qobject_cast<ExpressionOnboardingSheet*>(root->onboardingSheet());
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible() && !sheet->windowHandle()->frameMargins().isNull(); }, "its frame"));
        expectPlacedOverTheMainWindow(*sheet);
        auto* permissions = qobject_cast<ExpressionOnboardingPermissionsStepWidget*>(sheet->card()->page());
        ASSERT_NE(permissions, nullptr);
        const int middle = permissions->mapToGlobal(permissions->rect().center()).x();
        for (QWidget* part : { static_cast<QWidget*>(permissions->primaryButton()),
                 permissions->findChild<QWidget*>(QStringLiteral("expression-onboarding-permission-microphone")),
                 permissions->findChild<QWidget*>(QStringLiteral("expression-onboarding-permission-accessibility")) }) {
            ASSERT_NE(part, nullptr);
            EXPECT_LE(std::abs(part->mapToGlobal(part->rect().center()).x() - middle), 1) << part->objectName().toStdString() << " off centre";
        }
        auto* viewport = sheet->card()->findChild<QScrollArea*>(QStringLiteral("expression-onboarding-viewport"));
        ASSERT_NE(viewport, nullptr);
        expectScrolledToOnFocus(*viewport, *permissions->primaryButton());

        // The practice: the rail and the two boxes as designed, at any scale. Resumed on the
        // permissions, the sheet goes on by itself once both are granted.
        hub.state->userData().setPermissions({ true, true });
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<ExpressionOnboardingPracticePageWidget*>(sheet->card()->page()); }, "the practice"));
        auto* practice = qobject_cast<ExpressionOnboardingPracticePageWidget*>(sheet->card()->page());
        using Page = ExpressionOnboardingPracticePageModel;
        auto* rail = practice->findChild<QWidget*>(QStringLiteral("expression-onboarding-rail"));
        ASSERT_NE(rail, nullptr);
        EXPECT_LE(rail->width(), int(Page::railMaximumWidth));
        EXPECT_GE(rail->height(), int(Page::railMinimumHeight));
        EXPECT_LE(std::abs(rail->mapToGlobal(rail->rect().center()).x() - practice->mapToGlobal(practice->rect().center()).x()), 1);
        for (const char* name : { "expression-onboarding-practice-sentence-box", "expression-onboarding-practice-result-box" }) {
            auto* box = practice->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(box, nullptr) << name;
            EXPECT_EQ(box->height(), int(Page::boxHeight)) << name;
        }
        EXPECT_EQ(practice->findChild<QWidget*>(QStringLiteral("expression-onboarding-practice-panel"))->height(), int(Page::panelHeight));
    }

    testing::ShellTestHub hub;
    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<TarvoRootViewWidget> view;
};

// Runs the test's body at a scale on the 1920x1080 screen, in a child of its own.
#define AT_SCALE(scale, body)                                                                                                \
    if (!testing::isXcbTestChild()) {                                                                                         \
        runAtScale(scale);                                                                                                    \
        return;                                                                                                               \
    }                                                                                                                         \
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920 / (scale), 1080 / (scale)));                   \
    body()

TEST_F(ExpressionOnboardingSheetLayout, TheFirstRunWindowAtScaleOne)
{
    AT_SCALE(1, firstRunWindow);
}

TEST_F(ExpressionOnboardingSheetLayout, TheFirstRunWindowAtScaleTwo)
{
    AT_SCALE(2, firstRunWindow);
}

TEST_F(ExpressionOnboardingSheetLayout, TheSetupSheetAtScaleOne)
{
    AT_SCALE(1, setupSheet);
}

TEST_F(ExpressionOnboardingSheetLayout, TheSetupSheetAtScaleTwo)
{
    AT_SCALE(2, setupSheet);
}

} // namespace
} // namespace venkal
