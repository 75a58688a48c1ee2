// A sheet's plain push buttons by the keyboard: none stays drawn as the dialog's default once
// the focus has left it, and Return presses the focused one, never one the focus is not on.
#include "app/shell/venkal_sheet_window.h"
#include "ui-kit/access/keyboard_focus.h"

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

// A sheet at open gives its first control the focus the way the control that opened it had it:
// its ring shows when a keyboard user opened it, not after a click; a content that chose its own
// control keeps it. Tab then goes round the controls alone, never to the sheet's chrome.
TEST(VenkalSheetWindowKeyboard, TheFirstControlTakesTheFocusAtOpenTheWayTheOpenerHadIt)
{
    struct OpeningCase {
        const char* name;
        bool openerByKeyboard;
        bool contentChoosesField;
    };
    for (const OpeningCase& opening : { OpeningCase { "from the keyboard", true, false }, OpeningCase { "by a click", false, false },
             OpeningCase { "onto the content's own field", true, true } }) {
        SCOPED_TRACE(opening.name);
        QWidget window;
        auto* opener = new QPushButton(QStringLiteral("Open"), &window);
        KeyboardFocus::enable(*opener);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        KeyboardFocus::giveFocus(*opener, opening.openerByKeyboard);

        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* close = new QPushButton(QStringLiteral("Close"), content);
        auto* field = new QLineEdit(content);
        column->addWidget(close);
        column->addWidget(field);
        auto* sheet = new VenkalSheetWindow(&window, content, 480, 240, std::nullopt, [] {});
        if (opening.contentChoosesField)
            field->setFocus(Qt::OtherFocusReason);
        sheet->show();
        QApplication::setActiveWindow(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        if (opening.contentChoosesField) {
            EXPECT_EQ(QApplication::focusWidget(), field);
        } else {
            ASSERT_EQ(QApplication::focusWidget(), close);
            EXPECT_EQ(KeyboardFocus::showsRing(*close), opening.openerByKeyboard);
        }
        for (int step = 0; step < 4; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(QApplication::focusWidget() == close || QApplication::focusWidget() == field)
                << "Tab stopped on " << QApplication::focusWidget()->metaObject()->className();
        }
        sheet->close();
    }
}

} // namespace
} // namespace venkal
