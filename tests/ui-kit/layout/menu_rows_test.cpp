#include "ui-kit/layout/menu_rows.h"

#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/text_fit.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace venkal {
namespace {

// Three choices with the second current, over a window holding the control that opens them;
// every choice is noted. The mark is a filled square so a picture shows where it is drawn.
class MenuRowsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        anchor = new QPushButton(QStringLiteral("Language"), &window);
        layout->addWidget(anchor);
        window.show();
        QApplication::setActiveWindow(&window);
        look.titleFont = QFont(QStringLiteral("Sans"), 10);
        look.text = [this] { return textColour; };
        look.highlight = [] { return QColor(0, 0, 255); };
        look.panelLayers = [] { return std::vector<QColor> { QColor(Qt::white) }; };
        look.panelOutline = [] { return QColor(Qt::gray); };
        look.paintMark = [this](QPainter& painter, const QRectF& frame, bool selected, const QColor& colour) {
            marks << selected;
            painter.fillRect(frame, colour);
        };
    }

    MenuRowPopup* open()
    {
        QList<MenuRowEntry> entries;
        for (int index = 0; index < 3; ++index) {
            entries.append(MenuRowEntry { titles[index], index == 1, [this, index] { chosen << index; } });
        }
        auto* popup = new MenuRowPopup(entries, look, anchor);
        popup->popUp();
        return popup;
    }

    QWidget window;
    QPushButton* anchor = nullptr;
    MenuRowLook look;
    QColor textColour = Qt::black;
    QList<bool> marks;
    QList<int> chosen;
    const QStringList titles = { QStringLiteral("English"), QStringLiteral("Chinese"), QStringLiteral("Korean") };
};

TEST_F(MenuRowsFixture, OpensOnTheCurrentRowAndTheKeyboardMovesChoosesAndCloses)
{
    QPointer<MenuRowPopup> popup = open();
    ASSERT_TRUE(testing::waitUntil([&] { return popup->isVisible() && popup->focusedRow() == 1; }, "the current row focused"));
    EXPECT_GE(popup->width(), anchor->width());
    EXPECT_GT(popup->geometry().top(), anchor->mapToGlobal(QPoint(0, 0)).y()) << "under its control";
    struct Step {
        Qt::Key key;
        int focused;
    };
    // Down and Up wrap; Home and End go to the ends.
    const Step steps[] = { { Qt::Key_Down, 2 }, { Qt::Key_Down, 0 }, { Qt::Key_Up, 2 }, { Qt::Key_Home, 0 },
        { Qt::Key_End, 2 }, { Qt::Key_Up, 1 } };
    for (const Step& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(popup->focusedRow(), step.focused) << step.key;
        EXPECT_TRUE(popup->rows()[step.focused]->isHighlighted());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(chosen, QList<int> { 0 });
    ASSERT_TRUE(testing::waitUntil([&] { return popup.isNull(); }, "the menu closed and gone"));

    // Escape closes without a choice and hands the focus back to the control.
    popup = open();
    ASSERT_TRUE(testing::waitUntil([&] { return popup->focusedRow() == 1; }, "the reopened menu focused"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testing::waitUntil([&] { return popup.isNull(); }, "the menu closed by Escape"));
    EXPECT_EQ(chosen, QList<int> { 0 });
    EXPECT_EQ(window.focusWidget(), anchor) << "the focus back on the control";

    // Enter and Space choose as Return does.
    for (Qt::Key key : { Qt::Key_Enter, Qt::Key_Space }) {
        popup = open();
        ASSERT_TRUE(testing::waitUntil([&] { return popup->focusedRow() == 1; }, "the menu focused"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), key);
        ASSERT_TRUE(testing::waitUntil([&] { return popup.isNull(); }, "the menu closed by the choice"));
    }
    EXPECT_EQ(chosen, (QList<int> { 0, 2, 2 }));
}

TEST_F(MenuRowsFixture, RowsKeepTheirTickAndAreReadAsCheckableMenuItems)
{
    QPointer<MenuRowPopup> popup = open();
    ASSERT_TRUE(testing::waitUntil([&] { return popup->focusedRow() == 1; }, "the menu open"));
    ASSERT_EQ(popup->rows().size(), 3);
    for (int index = 0; index < 3; ++index) {
        MenuRowButton* row = popup->rows()[index];
        EXPECT_EQ(row->isChecked(), index == 1);
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->text(QAccessible::Name), titles[index]);
        EXPECT_TRUE(item->state().checkable);
        EXPECT_EQ(bool(item->state().checked), index == 1) << index;
        ASSERT_TRUE(item->actionInterface());
        EXPECT_TRUE(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popup.data());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);

    // The mark is full strength on the ticked row and faint on the others, in the text colour
    // asked at paint time.
    textColour = QColor(200, 0, 0);
    marks.clear();
    // Drawn without the window's background, so what the row paints is all there is.
    const auto drawn = [](QWidget* row) {
        QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage ticked = drawn(popup->rows()[1]);
    const QImage other = drawn(popup->rows()[0]);
    EXPECT_EQ(marks, (QList<bool> { true, false }));
    const QPoint mark(MenuRowButton::horizontalPadding + MenuRowButton::markSide / 2, MenuRowButton::rowHeight / 2);
    EXPECT_EQ(ticked.pixelColor(mark).red(), 200);
    EXPECT_LT(other.pixelColor(mark).alpha(), 120) << "the mark of a row not chosen is faint";
    EXPECT_EQ(popup->rows()[1]->height(), MenuRowButton::rowHeight);

    // A click chooses, but never flips a tick.
    QTest::mouseClick(popup->rows()[0], Qt::LeftButton);
    EXPECT_EQ(chosen, QList<int> { 0 });
    if (popup) {
        EXPECT_FALSE(popup->rows()[0]->isChecked());
        EXPECT_TRUE(popup->rows()[1]->isChecked());
    }
    // An accessible press chooses too.
    popup = open();
    ASSERT_TRUE(testing::waitUntil([&] { return popup->focusedRow() == 1; }, "the menu open again"));
    QAccessible::queryAccessibleInterface(popup->rows()[2])->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, (QList<int> { 0, 2 }));
    ASSERT_TRUE(testing::waitUntil([&] { return popup.isNull(); }, "the menu closed"));
}

// A row that cannot be chosen now is there, faint: the keys pass over it whichever way they
// go, the menu never opens on it, a click or a reader's press leaves it and the menu be, and the
// reader hears it as unavailable.
TEST_F(MenuRowsFixture, AnUnavailableRowIsSkippedByTheKeysRefusesAChoiceAndIsReadAsUnavailable)
{
    const QStringList four = { QStringLiteral("Off"), QStringLiteral("From catalog"), QStringLiteral("Your own"), QStringLiteral("Last") };
    struct Case {
        QList<bool> enabled;
        int current;
        int opensOn;
        // The row focused after each key in turn.
        QList<std::pair<Qt::Key, int>> keys;
    };
    const Case cases[] = {
        // The current row unavailable: the menu opens on the first available one.
        { { false, true, false, true }, 0, 1,
            { { Qt::Key_Down, 3 }, { Qt::Key_Down, 1 }, { Qt::Key_Up, 3 }, { Qt::Key_Home, 1 }, { Qt::Key_End, 3 } } },
        { { true, false, false, true }, 3, 3, { { Qt::Key_Up, 0 }, { Qt::Key_Down, 3 }, { Qt::Key_Down, 0 } } },
        { { true, true, true, false }, 1, 1, { { Qt::Key_End, 2 }, { Qt::Key_Down, 0 }, { Qt::Key_Up, 2 } } },
    };
    for (const Case& c : cases) {
        QList<MenuRowEntry> entries;
        for (int index = 0; index < 4; ++index) {
            MenuRowEntry entry { four[index], index == c.current, [this, index] { chosen << index; } };
            entry.isEnabled = c.enabled[index];
            entries.append(entry);
        }
        QPointer<MenuRowPopup> popup = new MenuRowPopup(entries, look, anchor);
        popup->popUp();
        ASSERT_TRUE(testing::waitUntil([&] { return popup->isVisible() && popup->focusedRow() >= 0; }, "a row focused"));
        EXPECT_EQ(popup->focusedRow(), c.opensOn);
        for (const auto& [key, focused] : c.keys) {
            QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_EQ(popup->focusedRow(), focused) << c.current << " after " << key;
        }
        popup->close();
        ASSERT_TRUE(testing::waitUntil([&] { return popup.isNull(); }, "the menu gone"));
    }

    QList<MenuRowEntry> entries { MenuRowEntry { four[1], false, [this] { chosen << 1; } },
        MenuRowEntry { four[2], false, [this] { chosen << 2; } } };
    entries[1].isEnabled = false;
    QPointer<MenuRowPopup> popup = new MenuRowPopup(entries, look, anchor);
    popup->popUp();
    ASSERT_TRUE(testing::waitUntil([&] { return popup->isVisible() && popup->focusedRow() == 0; }, "the menu open"));
    MenuRowButton* unavailable = popup->rows()[1];
    QTest::mouseMove(unavailable);
    QTest::mouseClick(unavailable, Qt::LeftButton);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(unavailable);
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->actionInterface());
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(chosen.isEmpty()) << "an unavailable row was chosen";
    EXPECT_TRUE(popup && popup->isVisible()) << "the menu closed on an unavailable row";
    EXPECT_FALSE(unavailable->isHighlighted()) << "the pointer over it highlights it as a choice";
    EXPECT_TRUE(item->state().disabled);
    EXPECT_EQ(item->text(QAccessible::Name), four[2]);
    EXPECT_TRUE(item->actionInterface()->actionNames().isEmpty()) << "offered to a reader as pressable";
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(popup->rows()[0])->state().disabled);

    // Faint: no pixel of its title or mark as strong as the available row's, both unhighlighted.
    popup->rows()[0]->clearFocus();
    const auto strongest = [](QWidget* row) {
        QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int alpha = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
        }
        return alpha;
    };
    EXPECT_EQ(strongest(popup->rows()[0]), 255);
    EXPECT_LE(strongest(unavailable), int(std::ceil(255 * MenuRowButton::unavailableOpacity)));
    EXPECT_GT(strongest(unavailable), 60) << "so faint it cannot be read";
    popup->close();
    ASSERT_TRUE(testing::waitUntil([&] { return popup.isNull(); }, "the menu gone"));
    // The pointer off where the next menus open: a window opening under it takes it as entered.
    QTest::mouseMove(&window, QPoint(1, 1));
}

// A row with a submenu opens its rows beside it, by a click or from the keyboard (Return,
// Right); Left gives the keyboard back to that row; a choice in it closes both menus and then
// runs, once.
TEST_F(MenuRowsFixture, ARowWithASubmenuOpensItBesideItAndAChoiceThereClosesBoth)
{
    QList<MenuRowEntry> entries;
    for (int outer = 0; outer < 2; ++outer) {
        MenuRowEntry entry;
        entry.title = titles[outer];
        entry.submenu = [this, outer] {
            QList<MenuRowEntry> inner;
            for (int index = 0; index < 2; ++index)
                inner.append(MenuRowEntry { titles[index], false, [this, outer, index] { chosen << outer * 10 + index; } });
            return inner;
        };
        entries.append(entry);
    }
    QPointer<MenuRowPopup> popup = new MenuRowPopup(entries, look, anchor);
    popup->popUp();
    ASSERT_TRUE(testing::waitUntil([&] { return popup->isVisible() && popup->focusedRow() == 0; }, "the first row focused"));
    EXPECT_TRUE(popup->rows()[0]->opensSubmenu());
    EXPECT_FALSE(popup->rows()[0]->isCheckable()) << "a submenu's row is no choice";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QPointer<MenuRowPopup> submenu = popup->openSubmenu();
    ASSERT_TRUE(submenu);
    ASSERT_TRUE(testing::waitUntil([&] { return submenu->isVisible() && submenu->focusedRow() == 0; }, "the submenu focused"));
    EXPECT_GE(submenu->geometry().left(), popup->rows()[0]->mapToGlobal(QPoint(popup->rows()[0]->width(), 0)).x())
        << "beside its row, not under it";
    EXPECT_EQ(submenu->rows().size(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    ASSERT_TRUE(testing::waitUntil([&] { return popup && submenu.isNull() && popup->focusedRow() == 0; }, "back on its row"));
    EXPECT_TRUE(popup->isVisible()) << "the menu under it stays";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    submenu = popup->openSubmenu();
    ASSERT_TRUE(submenu);
    ASSERT_TRUE(testing::waitUntil([&] { return submenu->focusedRow() == 0; }, "the second row's submenu focused"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(chosen, QList<int>({ 11 }));
    ASSERT_TRUE(testing::waitUntil([&] { return popup.isNull() && submenu.isNull(); }, "both menus closed"));
    EXPECT_EQ(chosen, QList<int>({ 11 }));
}

// A menu is as wide as its widest row: no title of it is shortened, whatever fraction of a pixel
// its width ends in (the days a question offers, in the languages that write them longest). A
// title wider than a menu grows is shortened on purpose, and says what it needed; a row left
// narrower than its title by anything else is told as cut, never as shortened on purpose.
TEST_F(MenuRowsFixture, EveryRowFitsTheMenuItsTitlesSizedAndOnlyTheCapShortensOne)
{
    const QStringList days = { QStringLiteral("Another date…"), QStringLiteral("Otra fecha…"), QStringLiteral("Anderes Datum…"),
        QStringLiteral("4 janv. 2027"), QStringLiteral("5 janv. 2027"), QStringLiteral("2027년 1월 4일 (월)"), QStringLiteral("Mon, Jan 4, 2027"),
        QStringLiteral("lun., 4 ene. 2027"), QStringLiteral("Mo., 4. Jan. 2027"), QStringLiteral("2027年1月4日(月)"), QStringLiteral("Tomorrow"),
        QStringLiteral("Outra data…") };
    const auto cutRows = [](MenuRowPopup& menu) {
        QStringList rows;
        for (const QString& line : testing::cutTexts(menu)) {
            if (line.section(u'\t', 2, 2).endsWith(QLatin1String("menu-row")))
                rows << line;
        }
        return rows;
    };
    for (const QString& day : days) {
        SCOPED_TRACE(day.toStdString());
        QPointer<MenuRowPopup> menu = new MenuRowPopup({ MenuRowEntry { day, false, {} } }, look, anchor);
        menu->popUp();
        EXPECT_EQ(cutRows(*menu), QStringList()) << "a row cut in the menu its own title sized";
        menu->close();
    }

    const QString longest = QStringLiteral("A calendar named by its owner at such a length that no menu should grow to hold it whole");
    QPointer<MenuRowPopup> capped = new MenuRowPopup({ MenuRowEntry { longest, false, {} } }, look, anchor);
    capped->popUp();
    ASSERT_TRUE(capped->isCappedInWidth());
    const QStringList shortened = cutRows(*capped);
    ASSERT_EQ(shortened.size(), 1);
    EXPECT_EQ(shortened.first().section(u'\t', 0, 0), QStringLiteral("elided"));
    const int needs = shortened.first().section(u'\t', 3, 3).section(u'x', 0, 0).toInt();
    const int has = shortened.first().section(u'\t', 4, 4).section(u'x', 0, 0).toInt();
    EXPECT_GT(needs, has) << "a shortened title tells what its whole text needs: " << shortened.first().toStdString();
    capped->close();

    QPointer<MenuRowPopup> squeezed = new MenuRowPopup({ MenuRowEntry { days.first(), false, {} } }, look, anchor);
    squeezed->popUp();
    squeezed->resize(squeezed->width() - 30, squeezed->height());
    const QStringList cut = cutRows(*squeezed);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut.first().section(u'\t', 0, 0), QStringLiteral("clipped")) << cut.first().toStdString();
    squeezed->close();
}

} // namespace
} // namespace venkal
