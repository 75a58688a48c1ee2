#include "ui-kit/access/accessible_role.h"
#include "ui-kit/layout/menu_rows.h"
#include "ui-kit/text/plain_label.h"

#include "tests/support/runner/test_wait.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace venkal {
namespace {

// A list of three plain items the keyboard never enters, a level below the list (as rows in a
// scroll area's host are), and beside it the control that keeps the keyboard.
TEST(AccessibleRole, AListTheKeyboardNeverEntersNamesItsMarkedItemAsItsFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* keeper = new QPushButton(QStringLiteral("Choose app"), &window);
    layout->addWidget(keeper);
    auto* list = new QWidget(&window);
    AccessibleRole::set(*list, QAccessible::PopupMenu);
    layout->addWidget(list);
    auto* host = new QWidget(list);
    auto* column = new QVBoxLayout(host);
    (new QVBoxLayout(list))->addWidget(host);
    std::vector<QWidget*> items;
    for (const QString& title : { QStringLiteral("Notion"), QStringLiteral("Obsidian"), QStringLiteral("Notes") }) {
        auto* item = new QWidget(host);
        item->setAccessibleName(title);
        AccessibleRole::set(*item, QAccessible::MenuItem);
        column->addWidget(item);
        items.push_back(item);
    }
    window.show();
    QApplication::setActiveWindow(&window);
    keeper->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(testing::waitUntil([&] { return items.back()->isVisible() && keeper->hasFocus(); }, "the list shown"));

    const auto focusedTitles = [&] {
        QStringList titles;
        for (QWidget* item : items) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(item);
            EXPECT_TRUE(read->state().focusable) << read->text(QAccessible::Name).toStdString();
            if (read->state().focused)
                titles << read->text(QAccessible::Name);
        }
        return titles;
    };
    const auto listFocus = [&]() -> QString {
        QAccessibleInterface* child = QAccessible::queryAccessibleInterface(list)->focusChild();
        return child ? child->text(QAccessible::Name) : QString();
    };
    const struct {
        const char* what;
        int marked;
        bool listShown;
        QString heardFocused;
    } steps[] = {
        { "the first marked", 0, true, QStringLiteral("Notion") },
        { "the mark moved to the last", 2, true, QStringLiteral("Notes") },
        { "the list closed", 2, false, QString() },
        { "the list open again", 1, true, QStringLiteral("Obsidian") },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (int index = 0; index < int(items.size()); ++index)
            AccessibleRole::setMarked(*items[index], index == step.marked);
        list->setVisible(step.listShown);
        EXPECT_EQ(listFocus(), step.heardFocused);
        EXPECT_EQ(focusedTitles(), step.heardFocused.isEmpty() ? QStringList() : QStringList { step.heardFocused });
        EXPECT_EQ(QApplication::focusWidget(), keeper) << "the keyboard itself never moves";
    }
    // A list with nothing marked answers as any widget does: its focused child is the keyboard's
    // widget inside it, and there is none.
    for (QWidget* item : items)
        AccessibleRole::setMarked(*item, false);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->focusChild(), nullptr);
}

// A button the kit knows nothing of, as a row's "more" button is: no class of its own for
// Qt's factories to match.
class PlainAnchor final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override { }
};

// Qt leaves a popup window out of the application's accessible children: an anchored menu is
// reached from its anchor while it is shown, its items read and pressed there, whether the
// menu is the kit's rows or Qt's own; closed, the anchor names no menu and reads as collapsed.
TEST(AccessibleRole, AnAnchorNamesItsOpenMenuAsItsChildWhileItIsShown)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* kitAnchor = new QPushButton(QStringLiteral("Language"), &window);
    auto* plainAnchor = new PlainAnchor(&window);
    plainAnchor->setAccessibleName(QStringLiteral("More"));
    layout->addWidget(kitAnchor);
    layout->addWidget(plainAnchor);
    // Declared where they are made, as the program's anchors are: a reader that already holds an
    // anchor (the focus on it as its menu opens) keeps the same object.
    AccessibleRole::opensMenu(*kitAnchor);
    AccessibleRole::opensMenu(*plainAnchor);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testing::waitUntil([&] { return plainAnchor->isVisible(); }, "the window shown"));

    QStringList chosen;
    const QStringList titles = { QStringLiteral("Send again"), QStringLiteral("Discard") };
    const struct {
        const char* what;
        QWidget* anchor;
        std::function<QWidget*()> open;
        bool namesAnchorAsParent;
    } menus[] = {
        { "the kit's rows", kitAnchor,
            [&]() -> QWidget* {
                QList<MenuRowEntry> entries;
                for (const QString& title : titles)
                    entries.append(MenuRowEntry { title, false, [&chosen, title] { chosen << title; } });
                auto* popup = new MenuRowPopup(entries, MenuRowLook {}, kitAnchor);
                popup->popUp();
                return popup;
            },
            true },
        { "Qt's own menu", plainAnchor,
            [&]() -> QWidget* {
                auto* menu = new QMenu(plainAnchor);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                for (const QString& title : titles)
                    QObject::connect(menu->addAction(title), &QAction::triggered, [&chosen, title] { chosen << title; });
                AccessibleRole::anchorMenu(*plainAnchor, *menu);
                menu->popup(plainAnchor->mapToGlobal(QPoint(0, plainAnchor->height())));
                return menu;
            },
            false },
    };
    for (const auto& case_ : menus) {
        SCOPED_TRACE(case_.what);
        chosen.clear();
        QAccessibleInterface* anchor = QAccessible::queryAccessibleInterface(case_.anchor);
        ASSERT_TRUE(anchor);
        const QAccessible::Id heldBefore = QAccessible::uniqueId(anchor);
        const int closedChildren = anchor->childCount();
        QPointer<QWidget> menu = case_.open();
        ASSERT_TRUE(testing::waitUntil([&] { return menu && menu->isVisible(); }, "the menu shown"));
        anchor = QAccessible::queryAccessibleInterface(case_.anchor);
        EXPECT_EQ(QAccessible::uniqueId(anchor), heldBefore) << "the anchor became another object as its menu opened";
        ASSERT_EQ(anchor->childCount(), closedChildren + 1) << "the open menu is not the anchor's child";
        QAccessibleInterface* read = anchor->child(closedChildren);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->object(), menu.data());
        EXPECT_EQ(anchor->indexOfChild(read), closedChildren);
        EXPECT_TRUE(anchor->state().expanded);
        EXPECT_TRUE(anchor->state().hasPopup);
        if (case_.namesAnchorAsParent) {
            ASSERT_TRUE(read->parent());
            EXPECT_EQ(read->parent()->object(), case_.anchor);
        }
        QStringList heard;
        QAccessibleInterface* discard = nullptr;
        for (int index = 0; index < read->childCount(); ++index) {
            QAccessibleInterface* item = read->child(index);
            ASSERT_TRUE(item);
            heard << item->text(QAccessible::Name);
            if (item->text(QAccessible::Name) == titles.last())
                discard = item;
        }
        EXPECT_EQ(heard, titles);
        ASSERT_TRUE(discard);
        ASSERT_TRUE(discard->actionInterface());
        discard->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_TRUE(testing::waitUntil([&] { return chosen == QStringList { titles.last() }; }, "the item pressed"));
        if (menu)
            menu->close();
        ASSERT_TRUE(testing::waitUntil([&] { return !menu || !menu->isVisible(); }, "the menu closed"));
        anchor = QAccessible::queryAccessibleInterface(case_.anchor);
        EXPECT_EQ(anchor->childCount(), closedChildren) << "a closed menu is still named";
        EXPECT_FALSE(anchor->state().expanded);
    }
}

TEST(AccessibleRole, AChoiceReadsItsCheckWhetherSetOrAButtonsOwn)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    std::vector<QWidget*> choices;
    for (int index = 0; index < 2; ++index) {
        auto* choice = new QWidget(&window);
        AccessibleRole::set(*choice, QAccessible::MenuItem);
        AccessibleRole::setChecked(*choice, index == 0);
        layout->addWidget(choice);
        choices.push_back(choice);
    }
    const auto checks = [&] {
        std::vector<bool> read;
        for (QWidget* choice : choices) {
            const QAccessible::State state = QAccessible::queryAccessibleInterface(choice)->state();
            EXPECT_TRUE(state.checkable);
            read.push_back(state.checked);
        }
        return read;
    };
    EXPECT_EQ(checks(), (std::vector<bool> { true, false }));
    AccessibleRole::setChecked(*choices[0], false);
    AccessibleRole::setChecked(*choices[1], true);
    EXPECT_EQ(checks(), (std::vector<bool> { false, true }));
    // Neither reads as an item of a list that names a marked one.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(choices[0])->state().focusable);

    // A checkable button reads its own check, as it changes; as a menu item its one action is
    // its press.
    MenuRowButton row(MenuRowEntry { QStringLiteral("Formal"), true, {} }, MenuRowLook {});
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->state().checkable);
    EXPECT_TRUE(item->state().checked);
    row.setChecked(false);
    EXPECT_FALSE(item->state().checked);
    ASSERT_TRUE(item->actionInterface());
    EXPECT_EQ(item->actionInterface()->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
}

// A segment of a two-way choice toggled by assistive technology is chosen as a click chooses it:
// the view hears the click and only the chosen segment stays checked. A heading drawn by a label
// is named by the text it shows, plain.
TEST(AccessibleRole, AToggleIsAClickAndALabelIsNamedByWhatItShows)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QPushButton first(QStringLiteral("MCP"));
    QPushButton second(QStringLiteral("Webhook"));
    int clicks = 0;
    for (QPushButton* segment : { &first, &second }) {
        segment->setCheckable(true);
        AccessibleRole::set(*segment, QAccessible::Button);
        layout->addWidget(segment);
        QObject::connect(segment, &QAbstractButton::clicked, &window, [&, segment] {
            ++clicks;
            first.setChecked(segment == &first);
            second.setChecked(segment == &second);
        });
    }
    first.setChecked(true);
    QAccessibleInterface* webhook = QAccessible::queryAccessibleInterface(&second);
    ASSERT_TRUE(webhook && webhook->actionInterface());
    EXPECT_TRUE(webhook->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    webhook->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(first.isChecked());
    EXPECT_TRUE(second.isChecked());
    EXPECT_TRUE(webhook->state().checked);
    webhook->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(second.isChecked());

    PlainLabel heading(QStringLiteral("Smart <b>Actions</b>"), &window);
    AccessibleRole::set(heading, QAccessible::Heading);
    QLabel rich(QStringLiteral("<b>Voice</b> translation"), &window);
    rich.setTextFormat(Qt::RichText);
    AccessibleRole::set(rich, QAccessible::Heading);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&heading)->text(QAccessible::Name), QStringLiteral("Smart <b>Actions</b>"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&rich)->text(QAccessible::Name), QStringLiteral("Voice translation"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&rich)->role(), QAccessible::Heading);
}

// A tab, or any button, given only the selected state (no role of the kit) says which one is
// selected, after its interface was already made by Qt too, and stays the button it is.
TEST(AccessibleRole, ASelectedStateAloneIsReadAndTheButtonStaysAButton)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("Discover"), &window);
    auto* second = new QPushButton(QStringLiteral("Mine"), &window);
    layout->addWidget(first);
    layout->addWidget(second);
    // Qt's interface made first, as a screen reader's early look at the window does.
    ASSERT_TRUE(QAccessible::queryAccessibleInterface(second));
    AccessibleRole::setSelected(*first, true);
    AccessibleRole::setSelected(*second, false);
    for (auto [button, selected] : { std::pair { first, true }, std::pair { second, false } }) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Button) << button->text().toStdString();
        EXPECT_EQ(read->text(QAccessible::Name), button->text());
        EXPECT_TRUE(read->state().selectable) << button->text().toStdString();
        EXPECT_EQ(bool(read->state().selected), selected) << button->text().toStdString();
    }
    AccessibleRole::setSelected(*first, false);
    AccessibleRole::setSelected(*second, true);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(first)->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(second)->state().selected);
}

// A reader's press reaches no window that a modal one blocks, as no key or click does: with a
// sheet modal to the main window, the main window's buttons do nothing, the sheet's own and an
// unrelated window's still press, and the main window's press again once the sheet is gone.
TEST(AccessibleRole, APressReachesNoWindowThatAModalOneBlocks)
{
    QWidget main;
    QWidget other;
    int mainClicks = 0;
    int otherClicks = 0;
    int sheetClicks = 0;
    const auto kitButton = [](QWidget& parent, int& clicks) {
        auto* button = new QPushButton(QStringLiteral("Press"), &parent);
        AccessibleRole::set(*button, QAccessible::Button);
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        return button;
    };
    QPushButton* mainButton = kitButton(main, mainClicks);
    QPushButton* otherButton = kitButton(other, otherClicks);
    main.show();
    other.show();
    auto* sheet = new QWidget(&main, Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    QPushButton* sheetButton = kitButton(*sheet, sheetClicks);
    const auto press = [](QWidget* button) {
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    sheet->show();
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeModalWidget() == sheet; }, "the sheet modal"));
    press(mainButton);
    press(sheetButton);
    press(otherButton);
    EXPECT_EQ(mainClicks, 0) << "behind the sheet";
    EXPECT_EQ(sheetClicks, 1);
    EXPECT_EQ(otherClicks, 1) << "a window the sheet does not block";

    sheet->setWindowModality(Qt::ApplicationModal);
    sheet->hide();
    sheet->show();
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeModalWidget() == sheet; }, "the sheet modal to all"));
    press(otherButton);
    EXPECT_EQ(otherClicks, 1) << "every other window is blocked now";

    delete sheet;
    ASSERT_TRUE(testing::waitUntil([&] { return !QApplication::activeModalWidget(); }, "no modal window"));
    press(mainButton);
    EXPECT_EQ(mainClicks, 1);
}

}  // namespace
}  // namespace venkal
