// A sheet's plain push buttons by the keyboard: none stays drawn as the dialog's default once
// the focus has left it, and Return presses the focused one, never one the focus is not on.
#include "app/shell/venkal_sheet_window.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPointer>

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


// A content's changed draft: every close of the person's (Escape from a field, Escape that
// reaches the dialog itself, the window manager's close) asks "Save changes?" first, and each
// answer does what it says; an unchanged draft, and the program's own close, go at once.
TEST(VenkalSheetWindowDraft, EveryCloseThePersonMakesAsksBeforeAChangedDraftGoes)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    enum class Road { escapeInTheField, escapeOnTheDialog, windowManager };
    struct RoadCase {
        const char* name;
        Road road;
    };
    const RoadCase roads[] = {
        { "Escape in the field", Road::escapeInTheField },
        { "Escape on the dialog", Road::escapeOnTheDialog },
        { "the window manager's close", Road::windowManager },
    };
    int saves = 0;
    struct Shown {
        QPointer<VenkalSheetWindow> sheet;
        QLineEdit* field = nullptr;
    };
    const auto open = [&](const QString& draft) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* field = new QLineEdit(content);
        column->addWidget(new QPushButton(QStringLiteral("Other"), content));
        column->addWidget(field);
        auto* sheet = new VenkalSheetWindow(&window, content, 480, 240, std::nullopt, [] {});
        sheet->askBeforeDroppingDraft({ [field] { return !field->text().isEmpty(); },
            [&saves, sheet] {
                ++saves;
                sheet->close();
            },
            [] { return InterfaceLanguage::english; } });
        field->setText(draft);
        sheet->show();
        QApplication::setActiveWindow(sheet);
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        field->setFocus(Qt::TabFocusReason);
        return Shown { sheet, field };
    };
    const auto close = [](const Shown& shown, Road road) {
        switch (road) {
        case Road::escapeInTheField:
            QTest::keyClick(shown.field, Qt::Key_Escape);
            break;
        case Road::escapeOnTheDialog:
            QTest::keyClick(shown.sheet.data(), Qt::Key_Escape);
            break;
        case Road::windowManager: {
            QCloseEvent event;
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::instance()->notify(shown.sheet.data(), &event);
            break;
        }
        }
    };
    const auto answer = [](const Shown& shown, const char* name) {
        VenkalChoiceDialogWidget* question = shown.sheet->unsavedDraftQuestion();
        ASSERT_TRUE(question);
        auto* button = question->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        button->click();
    };
    for (const RoadCase& road : roads) {
        SCOPED_TRACE(road.name);
        Shown unchanged = open(QString());
        close(unchanged, road.road);
        EXPECT_TRUE(testing::waitUntil([&] { return unchanged.sheet.isNull(); }, "the unchanged sheet gone at once"));

        Shown changed = open(QStringLiteral("Ada"));
        close(changed, road.road);
        QCoreApplication::processEvents();
        ASSERT_TRUE(changed.sheet && changed.sheet->isVisible()) << "the changed draft dropped without a word";
        ASSERT_TRUE(changed.sheet->unsavedDraftQuestion() && changed.sheet->unsavedDraftQuestion()->isVisible());
        EXPECT_EQ(changed.sheet->unsavedDraftQuestion()->title(), QStringLiteral("Save changes?"));
        // Asked again while the question shows: still one question.
        close(changed, road.road);
        EXPECT_EQ(changed.sheet->findChildren<VenkalChoiceDialogWidget*>().size(), 1);

        // Cancel keeps the sheet, the draft and the keyboard where the person was typing.
        answer(changed, "sheet-unsaved-cancel");
        ASSERT_TRUE(testing::waitUntil([&] { return !changed.sheet->unsavedDraftQuestion(); }, "the question taken down"));
        EXPECT_TRUE(changed.sheet->isVisible());
        EXPECT_EQ(changed.field->text(), QStringLiteral("Ada"));
        EXPECT_TRUE(changed.field->hasFocus());

        // Discard closes without saving; Save saves once and its own close ends the sheet.
        close(changed, road.road);
        answer(changed, "sheet-unsaved-discard");
        EXPECT_TRUE(testing::waitUntil([&] { return changed.sheet.isNull(); }, "the discarded sheet gone"));
        const int savesBefore = saves;
        Shown saved = open(QStringLiteral("Grace"));
        close(saved, road.road);
        answer(saved, "sheet-unsaved-save");
        EXPECT_TRUE(testing::waitUntil([&] { return saved.sheet.isNull(); }, "the saved sheet gone"));
        EXPECT_EQ(saves, savesBefore + 1);
    }
    EXPECT_EQ(saves, 3);

    // The program's own close (a sheet the root view replaces, a quit) never waits on a question.
    Shown programs = open(QStringLiteral("Ada"));
    programs.sheet->close();
    EXPECT_TRUE(testing::waitUntil([&] { return programs.sheet.isNull(); }, "the program's close"));
}

} // namespace
} // namespace venkal
