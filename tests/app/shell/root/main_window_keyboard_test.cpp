#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/shell/chrome/tarvo_sidebar_nav_row_widget.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/sidebar/tarvo_sidebar_divider_widget.h"
#include "app/shell/sidebar/tarvo_sidebar_widget.h"
#include "app/shell/tarvo_palette.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/animation/animation_clock.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal {
namespace {

// The root view in an active window of its own, for the keyboard and assistive technology.
class MainWindowKeyboardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AnimationClock::installShared(&clock);
        model = std::make_unique<TarvoRootViewModel>(*hub.state);
        view = std::make_unique<TarvoRootViewWidget>(*model);
        view->resize(1120, 720);
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_EQ(QApplication::activeWindow(), view.get());
    }
    void TearDown() override
    {
        view.reset();
        model.reset();
        AnimationClock::installShared(nullptr);
    }

    TarvoSidebarNavRowWidget* row(TarvoPage page) const { return view->sidebar()->row(page); }

    static QAccessibleInterface* accessible(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

    ManualAnimationClock clock;
    testing::ShellTestHub hub;
    std::unique_ptr<TarvoRootViewModel> model;
    std::unique_ptr<TarvoRootViewWidget> view;
};

// From the divider Tab goes on past the scroll area that holds the page, to the page's controls
// where it has any: a stop of its own, the area would hold the focus with nothing to show it.
TEST_F(MainWindowKeyboardFixture, TabWalksTheSidebarThenTheDividerAndThePage)
{
    row(TarvoPage::dashboard)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), row(TarvoPage::dashboard));
    const QList<QWidget*> expected { row(TarvoPage::agents), row(TarvoPage::input), row(TarvoPage::about),
        view->sidebar()->accountEntry(), view->divider() };
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << qPrintable(next->objectName());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_NE(QApplication::focusWidget(), view->pageScrollArea());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), view->divider());
}

// The order Tab takes follows what is seen after a page switch too: the new page comes after
// the sidebar's account entry and the divider, never between the rows and the entry.
TEST_F(MainWindowKeyboardFixture, AfterEachPageSwitchTabGoesFromTheSidebarToTheAccountEntryThenThePage)
{
    for (const TarvoPage page : { TarvoPage::agents, TarvoPage::input, TarvoPage::about, TarvoPage::dashboard }) {
        SCOPED_TRACE(rawValue(page).toStdString());
        model->selectPage(page);
        QCoreApplication::processEvents();
        row(TarvoPage::about)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), row(TarvoPage::about));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), view->sidebar()->accountEntry())
            << "Tab went to " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), view->divider());
        // The pages this view makes without their features' factories are empty: Tab goes round.
        const QList<QWidget*> shown = view->pageScrollArea()->widget()->findChildren<QWidget*>();
        if (std::none_of(shown.begin(), shown.end(), [](const QWidget* widget) {
                return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisible() && widget->isEnabled();
            }))
            continue;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* inPage = QApplication::focusWidget();
        ASSERT_TRUE(inPage);
        EXPECT_TRUE(view->pageScrollArea()->isAncestorOf(inPage)) << inPage->objectName().toStdString();
    }
}

TEST_F(MainWindowKeyboardFixture, ReturnAndSpaceActivateRowsDividerAndAccountEntry)
{
    row(TarvoPage::agents)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row(TarvoPage::agents), Qt::Key_Return);
    EXPECT_EQ(model->page(), TarvoPage::agents);
    row(TarvoPage::about)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row(TarvoPage::about), Qt::Key_Space);
    EXPECT_EQ(model->page(), TarvoPage::about);

    view->divider()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->divider(), Qt::Key_Space);
    EXPECT_TRUE(model->isSidebarCollapsed());
    QTest::keyClick(view->divider(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(model->isSidebarCollapsed());

    view->sidebar()->accountEntry()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->sidebar()->accountEntry(), Qt::Key_Return);
    EXPECT_TRUE(model->isFirebaseSignInChoicePresented());
    model->setFirebaseSignInChoicePresented(false);
}

TEST_F(MainWindowKeyboardFixture, AssistiveTechnologyReadsRolesNamesAndTheShownPage)
{
    QAccessibleInterface* home = accessible(row(TarvoPage::dashboard));
    QAccessibleInterface* settings = accessible(row(TarvoPage::input));
    ASSERT_TRUE(home && settings);
    EXPECT_EQ(home->role(), QAccessible::PageTab);
    EXPECT_EQ(home->text(QAccessible::Name), QStringLiteral("Dashboard"));
    EXPECT_TRUE(home->state().focusable);
    EXPECT_TRUE(home->state().selectable);
    EXPECT_TRUE(home->state().selected);
    EXPECT_FALSE(settings->state().selected);
    ASSERT_NE(settings->actionInterface(), nullptr);
    settings->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->page(), TarvoPage::input);
    EXPECT_TRUE(settings->state().selected);
    EXPECT_FALSE(home->state().selected);
    model->selectPage(TarvoPage::dashboard);

    QAccessibleInterface* divider = accessible(view->divider());
    ASSERT_TRUE(divider);
    EXPECT_EQ(divider->role(), QAccessible::Button);
    EXPECT_TRUE(divider->state().focusable);
    EXPECT_EQ(divider->text(QAccessible::Name), QStringLiteral("Collapse sidebar"));
    ASSERT_NE(divider->actionInterface(), nullptr);
    // Qt's button presses as a click the user could see: a moment later.
    divider->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(testing::waitUntil([&] { return model->isSidebarCollapsed(); }, "the divider's press"));
    EXPECT_EQ(divider->text(QAccessible::Name), QStringLiteral("Expand sidebar"));

    QAccessibleInterface* title = accessible(view->pageHeader());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Welcome to Venkal"));

    QAccessibleInterface* account = accessible(view->sidebar()->accountEntry());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->role(), QAccessible::Button);
    EXPECT_TRUE(account->state().focusable);
    EXPECT_EQ(account->text(QAccessible::Name), QStringLiteral("Guest"));
}

// The colour at the middle of a widget's leading edge, 1 point in, as the widget paints it.
QColor leadingEdgeColour(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(1 * ratio), int(widget->height() / 2 * ratio)));
}

TEST_F(MainWindowKeyboardFixture, KeyboardFocusDrawsARingAndAClickDoesNot)
{
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark }) {
        TarvoPalette::shared().apply(mode);
        const QColor ring = VenkalControlLook::focusRing();
        for (QWidget* widget : QList<QWidget*> { row(TarvoPage::input), view->sidebar()->accountEntry() }) {
            SCOPED_TRACE(widget->objectName().toStdString());
            EXPECT_NE(leadingEdgeColour(widget), ring) << "no ring without the focus";
            widget->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(leadingEdgeColour(widget), ring);
            widget->clearFocus();
            widget->setFocus(Qt::MouseFocusReason);
            EXPECT_NE(leadingEdgeColour(widget), ring) << "a click shows no ring";
            widget->clearFocus();
        }
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
}

}  // namespace
}  // namespace venkal
