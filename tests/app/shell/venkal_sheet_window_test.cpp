// A sheet's plain push buttons by the keyboard: none stays drawn as the dialog's default once
// the focus has left it, and Return presses the focused one, never one the focus is not on.
#include "app/shell/venkal_sheet_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(VenkalSheetWindowKeyboard, APushButtonShowsTheFocusOnlyWhileItHasItAndReturnPressesTheFocusedOne)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* first = new QPushButton(QStringLiteral("Connect"), content);
    auto* field = new QLineEdit(content);
    column->addWidget(first);
    column->addWidget(field);
    int presses = 0;
    QObject::connect(first, &QPushButton::clicked, [&] { ++presses; });
    auto* sheet = new VenkalSheetWindow(&window, content, 480, 240, std::nullopt, [] {});
    sheet->show();
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

    // Moved by the keys, as a person moves it: the window then draws where the keyboard is.
    field->setFocus(Qt::TabFocusReason);
    const QImage unfocused = first->grab().toImage();
    QTest::keyClick(field, Qt::Key_Backtab);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_NE(first->grab().toImage(), unfocused) << "the focus does not show on the button";
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(first->grab().toImage(), unfocused) << "the button still looks focused: the dialog keeps it as its default";

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(presses, 0) << "Return in the field pressed a button the focus is not on";
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(presses, 1);
    sheet->close();
}

} // namespace
} // namespace venkal
