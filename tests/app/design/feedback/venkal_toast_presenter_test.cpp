#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "tests/support/desktop/trayless_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::waitUntil;

// A window with a field that holds the focus, the place where a person acted.
struct ActedWindow {
    ActedWindow()
    {
        auto* column = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        column->addWidget(field);
        column->addStretch(1);
        window.resize(700, 500);
        window.show();
        window.activateWindow();
        field->setFocus();
    }
    QWidget window;
    QLineEdit* field = nullptr;
};

VenkalToastModel errorToast(const QString& message, std::function<void()> onDismiss = {})
{
    return VenkalToastModel { VenkalToastModel::Kind::error, message, QStringLiteral("Dismiss"), std::move(onDismiss) };
}

TEST(VenkalToastPresenterTest, ShowsInTheWindowWhereThePersonActedWithoutTakingTheFocus)
{
    ASSERT_TRUE(testing::desktopHasNoTray());
    ActedWindow acted;
    // Outside text stays text.
    const QString message = QStringLiteral("<b>Refused</b> & kept");
    VenkalToastWidget* toast = VenkalToastPresenter::present(*acted.field, errorToast(message));
    ASSERT_EQ(VenkalToastPresenter::shown(*acted.field), toast);
    EXPECT_EQ(toast->parentWidget(), &acted.window);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->messageLabel()->text(), message);
    EXPECT_EQ(toast->accessibleName(), message);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toast);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::AlertMessage);
    EXPECT_EQ(toast->focusPolicy(), Qt::NoFocus);
    if (QApplication::focusWidget()) {
        EXPECT_EQ(QApplication::focusWidget(), acted.field);
    }

    // Centred, 24 above the bottom, and it follows the window's size.
    const auto expectPlaced = [&] {
        EXPECT_EQ(toast->width(), 470);
        EXPECT_EQ(toast->x(), (acted.window.width() - 470) / 2);
        EXPECT_EQ(toast->geometry().bottom() + 1, acted.window.height() - 24);
    };
    expectPlaced();
    acted.window.resize(900, 640);
    ASSERT_TRUE(waitUntil([&] { return acted.window.height() == 640; }, "the window's new size"));
    expectPlaced();
}

TEST(VenkalToastPresenterTest, ANewAnswerReplacesTheOldAndTheCloseButtonEndsIt)
{
    ActedWindow acted;
    int ownCloses = 0;
    QPointer<VenkalToastWidget> first = VenkalToastPresenter::present(acted.window, errorToast(QStringLiteral("First")));
    VenkalToastWidget* second
        = VenkalToastPresenter::present(*acted.field, errorToast(QStringLiteral("Second"), [&ownCloses] { ++ownCloses; }));
    EXPECT_EQ(VenkalToastPresenter::shown(acted.window), second);
    EXPECT_TRUE(!first || first->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !first; }, "the replaced toast's removal"));

    ASSERT_NE(second->closeButton(), nullptr);
    QPointer<VenkalToastWidget> closing = second;
    second->closeButton()->click();
    EXPECT_EQ(ownCloses, 1);
    EXPECT_EQ(VenkalToastPresenter::shown(acted.window), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !closing; }, "the closed toast's removal"));
}

TEST(VenkalToastPresenterTest, GoesByItselfAfterItsTime)
{
    ActedWindow acted;
    QPointer<VenkalToastWidget> toast = VenkalToastPresenter::present(acted.window, errorToast(QStringLiteral("Soon gone")), 50);
    ASSERT_TRUE(waitUntil([&] { return !toast; }, "the toast's own end"));
    EXPECT_EQ(VenkalToastPresenter::shown(acted.window), nullptr);
}

} // namespace
} // namespace venkal
