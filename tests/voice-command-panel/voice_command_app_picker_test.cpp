#include "voice-command-panel/cards/voice_command_app_menu.h"
#include "voice-command-panel/cards/voice_command_app_picker.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"
#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::appCandidate;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Picker = VoiceCommandAppPickerButton;
namespace AppPicker = VoiceCommandAppPicker;
namespace Keys = VoiceCommandAppMenuKeys;

VoiceCommandAppCandidate candidateOf(const QString& connectorID, const QString& token, std::optional<QString> instance = std::nullopt)
{
    VoiceCommandAppCandidate candidate = appCandidate(connectorID, token, connectorID + QStringLiteral(".default"));
    candidate.connectorInstanceID = std::move(instance);
    return candidate;
}

QStringList tokensOf(const QList<VoiceCommandAppCandidate>& candidates)
{
    QStringList tokens;
    for (const VoiceCommandAppCandidate& candidate : candidates)
        tokens << candidate.connectorID + QLatin1Char('/') + candidate.targetToken.value_or(QString());
    return tokens;
}

TEST(VoiceCommandAppPicker, TheMenuListsEachOtherAppOnceAndAnAppWithTwoTargetsListsThem)
{
    const VoiceCommandAppCandidate notes = candidateOf("notes", "t1");
    const VoiceCommandAppCandidate notesOther = candidateOf("notes", "t2");
    const VoiceCommandAppCandidate vault1 = candidateOf("obsidian", "v1");
    const VoiceCommandAppCandidate vault2 = candidateOf("obsidian", "v2");
    const VoiceCommandAppCandidate mail = candidateOf("apple_mail", "a1");
    const VoiceCommandAppCandidate mailWork = candidateOf("apple_mail", "a2");
    const VoiceCommandAppCandidate secondNotes = candidateOf("notes", "s1", QStringLiteral("second"));
    const QList<VoiceCommandAppCandidate> alternatives { notesOther, vault1, vault2, vault1, mail, secondNotes };
    const QString label = QStringLiteral("Choose app");

    const std::optional<AppPicker::Menu> apps = AppPicker::menu(notes, alternatives, label, true, std::nullopt, InterfaceLanguage::english);
    ASSERT_TRUE(apps);
    EXPECT_EQ(tokensOf(apps->rows), (QStringList { "notes/t1", "obsidian/v1", "apple_mail/a1", "notes/s1" }))
        << "the selected first, then one row an app (another connection of one app is another app)";
    EXPECT_FALSE(apps->targetMode);
    EXPECT_EQ(apps->header, label);
    EXPECT_EQ(apps->identity, QStringLiteral("apps"));
    EXPECT_EQ(apps->selectedID, notes.id());

    EXPECT_FALSE(AppPicker::menu(notes, alternatives, label, false, std::nullopt, InterfaceLanguage::english)) << "closed";
    EXPECT_FALSE(AppPicker::menu(notes, { notesOther, notes }, label, true, std::nullopt, InterfaceLanguage::english))
        << "only the selected app's own targets: nothing else to choose";
    const std::optional<AppPicker::Menu> unselected
        = AppPicker::menu(std::nullopt, { vault1, vault2, mail }, label, true, std::nullopt, InterfaceLanguage::english);
    ASSERT_TRUE(unselected);
    EXPECT_EQ(tokensOf(unselected->rows), (QStringList { "obsidian/v1", "apple_mail/a1" }));
    EXPECT_FALSE(unselected->selectedID);

    // The targets of one app, the selected one first, each once.
    EXPECT_EQ(tokensOf(AppPicker::targets(vault2, notes, alternatives)), (QStringList { "obsidian/v1", "obsidian/v2" }));
    EXPECT_EQ(tokensOf(AppPicker::targets(notesOther, notes, alternatives)), (QStringList { "notes/t1", "notes/t2" }));

    // What a choice does.
    using Pick = AppPicker::Pick;
    EXPECT_EQ(AppPicker::pick(vault1, false, notes, alternatives), Pick::showTargets);
    EXPECT_EQ(AppPicker::pick(mail, false, notes, alternatives), Pick::dismissAndSelect) << "one target: chosen at once";
    EXPECT_EQ(AppPicker::pick(notes, false, notes, alternatives), Pick::dismiss) << "the selected one, though it has two targets";
    EXPECT_EQ(AppPicker::pick(vault2, true, notes, alternatives), Pick::dismissAndSelect);
    EXPECT_EQ(AppPicker::pick(notes, true, notes, alternatives), Pick::dismiss);

    const std::optional<AppPicker::Menu> vaults = AppPicker::menu(notes, alternatives, label, true, vault1, InterfaceLanguage::english);
    ASSERT_TRUE(vaults);
    EXPECT_TRUE(vaults->targetMode);
    EXPECT_EQ(tokensOf(vaults->rows), (QStringList { "obsidian/v1", "obsidian/v2" }));
    EXPECT_EQ(vaults->header, QStringLiteral("Choose location"));
    EXPECT_EQ(vaults->identity, vault1.id());
    const std::optional<AppPicker::Menu> accounts
        = AppPicker::menu(notes, { mail, mailWork }, label, true, mail, InterfaceLanguage::chinese);
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->header, QStringLiteral("选择邮件账户"));
}

TEST(VoiceCommandAppMenuKeys, ChooseMoveRoundOrClampAndLeaveEveryKeyWithCtrlAltOrMeta)
{
    using Action = Keys::Action;
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int focus;
        int count;
        Keys::Result expected;
    };
    const Case cases[] = {
        { "return", Qt::Key_Return, Qt::NoModifier, 1, 3, { true, Action::choose, 1 } },
        { "keypad enter", Qt::Key_Enter, Qt::KeypadModifier, 1, 3, { true, Action::choose, 1 } },
        { "space", Qt::Key_Space, Qt::NoModifier, 2, 3, { true, Action::choose, 2 } },
        { "down", Qt::Key_Down, Qt::NoModifier, 0, 3, { true, Action::move, 1 } },
        { "down on the last", Qt::Key_Down, Qt::NoModifier, 2, 3, { true, Action::move, 2 } },
        { "up on the first", Qt::Key_Up, Qt::NoModifier, 0, 3, { true, Action::move, 0 } },
        { "tab on the last", Qt::Key_Tab, Qt::NoModifier, 2, 3, { true, Action::move, 0 } },
        { "shift-tab on the first", Qt::Key_Backtab, Qt::ShiftModifier, 0, 3, { true, Action::move, 2 } },
        { "tab in an empty menu", Qt::Key_Tab, Qt::NoModifier, 0, 0, { true, Action::none, 0 } },
        { "escape", Qt::Key_Escape, Qt::NoModifier, 1, 3, { true, Action::dismiss, 1 } },
        { "a letter", Qt::Key_A, Qt::NoModifier, 1, 3, { false, Action::none, 1 } },
        { "ctrl-return", Qt::Key_Return, Qt::ControlModifier, 1, 3, { false, Action::none, 1 } },
        { "alt-down", Qt::Key_Down, Qt::AltModifier, 1, 3, { false, Action::none, 1 } },
        { "meta-escape", Qt::Key_Escape, Qt::MetaModifier, 1, 3, { false, Action::none, 1 } },
        { "shift-space", Qt::Key_Space, Qt::ShiftModifier, 1, 3, { true, Action::choose, 1 } },
    };
    for (const Case& each : cases)
        EXPECT_EQ(Keys::handle(each.key, each.modifiers, each.focus, each.count), each.expected) << each.name;
    EXPECT_EQ(Keys::initialFocus({ "a", "b", "c" }, QStringLiteral("b")), 1);
    EXPECT_EQ(Keys::initialFocus({ "a", "b" }, QStringLiteral("gone")), 0);
    EXPECT_EQ(Keys::initialFocus({ "a", "b" }, std::nullopt), 0);
    EXPECT_EQ(Keys::initialFocus({}, std::nullopt), -1);
}

TEST(VoiceCommandAppMenuFrame, UnderItsTriggerWhenItFitsElseOverItAndAlwaysInsideThePanel)
{
    const QSize panel(632, 560);
    // Under the trigger, right-aligned with it.
    EXPECT_EQ(VoiceCommandPreviewHUDLayout::appMenuFrame(panel, QRect(400, 100, 120, 28), 3), QRect(240, 134, 280, 156));
    // No room under it: over it.
    EXPECT_EQ(VoiceCommandPreviewHUDLayout::appMenuFrame(panel, QRect(400, 400, 120, 28), 3), QRect(240, 238, 280, 156));
    // A trigger near the left edge keeps 16 from it; a long list is cut to the room there is.
    EXPECT_EQ(VoiceCommandPreviewHUDLayout::appMenuFrame(panel, QRect(20, 40, 100, 28), 30), QRect(16, 16, 280, 484));
    EXPECT_EQ(VoiceCommandPreviewHUDLayout::appMenuFrame(QSize(200, 100), QRect(100, 20, 80, 28), 2).width(), 168);
}

// The header's pill opens the app menu over the cards; an app with two places lists them, a
// place chosen closes the menu, goes to the store and gives the keyboard back to the pill.
// The pill at its own size has room for the whole name beside its icon and chevron, as the
// paint measures the name (in fractions of a pixel): names in several languages, so that one
// whose advance a whole-pixel measure rounds down is among them.
TEST(VoiceCommandAppPicker, ThePillAtItsOwnSizeHoldsTheWholeName)
{
    Picker pill;
    for (const char* name : { "Tasks", "Aufgaben", "Notizen", "Erinnerungen", "Tâches", "Tarefas", "Tareas", "Notion", "Obsidian",
             "Gnote", "Reminders", "\xe3\x82\xbf\xe3\x82\xb9\xe3\x82\xaf" }) {
        const QString text = QString::fromUtf8(name);
        pill.setPill(text, QStringLiteral("reminders"), true, false, text, text);
        // The icon's 16 and gap of 6 after the left margin of 10; the chevron's 16 before the right one.
        const qreal room = pill.sizeHint().width() - 10 - 16 - 6 - 16 - 10;
        EXPECT_GE(room, QFontMetricsF(pill.font()).horizontalAdvance(text)) << name;
    }
}

TEST(VoiceCommandAppPickerPanel, TheHeadersPillOpensTheMenuWhoseKeysAndOutsidePressesItReads)
{
    voice_command_panel_test::PanelRig rig;
    VoiceCommandPreviewOutcome note = readyOutcome("o1");
    note.selectedApp = candidateOf("notion", "t1");
    note.appAlternatives = { candidateOf("obsidian", "v1"), candidateOf("obsidian", "v2"), candidateOf("apple_notes", "n1") };
    rig.load(planOf({ note, readyOutcome("o2") }));
    VoiceCommandPreviewPanelController panel(true);
    panel.show(rig.store, InterfaceLanguage::english, { { "v2", "Garden" } }, rig.callbacks());
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel.view());
    auto* pill = panel.view()->findChild<Picker*>(QStringLiteral("vozudi-ridi-app-picker-o1"));
    ASSERT_TRUE(pill);
    ASSERT_TRUE(pill->isVisible());
    EXPECT_TRUE(pill->isInteractive());
    EXPECT_EQ(pill->text(), QStringLiteral("Notion"));
    EXPECT_EQ(pill->accessibleDescription(), QStringLiteral("Notion, Collapsed"));
    auto* fixed = panel.view()->findChild<Picker*>(QStringLiteral("vozudi-ridi-app-picker-o2"));
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->isInteractive()) << "nothing else to choose: a plain label";

    const auto menu = [&] { return panel.view()->findChild<VoiceCommandAppMenu*>(); };
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : panel.view()->window();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    };
    emit pill->toggled();
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu() && menu()->isVisible());
    EXPECT_EQ(panel.model()->expandedPickerID(), QStringLiteral("o1:app"));
    EXPECT_TRUE(pill->isExpanded());
    EXPECT_EQ(menu()->optionIDs().size(), 3);
    EXPECT_EQ(menu()->focusedID(), candidateOf("notion", "t1").id()) << "on the current destination";
    auto* caption = menu()->findChild<QLabel*>(QStringLiteral("vozudi-ridi-app-menu.caption"));
    EXPECT_EQ(caption->text(), QStringLiteral("Choose app"));

    // A letter and Ctrl-Down are not the menu's; Down is.
    press(Qt::Key_A);
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(menu()->focusedID(), candidateOf("notion", "t1").id());
    press(Qt::Key_Down);
    EXPECT_EQ(menu()->focusedID(), candidateOf("obsidian", "v1").id());
    press(Qt::Key_Return);
    ASSERT_TRUE(menu()->isVisible()) << "an app with two places lists them";
    EXPECT_EQ(menu()->identity(), candidateOf("obsidian", "v1").id());
    EXPECT_EQ(caption->text(), QStringLiteral("Choose location"));
    EXPECT_EQ(menu()->focusedID(), candidateOf("obsidian", "v1").id()) << "a new list starts on its first row";
    EXPECT_TRUE(rig.store->localMutations().isEmpty());
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return !rig.store->localMutations().isEmpty(); }, "the place to go to the store"));
    EXPECT_EQ(rig.store->localMutations().last().operation, VoiceCommandPreviewOperation::selectApp);
    EXPECT_EQ(rig.store->localMutations().last().connectorID, QStringLiteral("obsidian"));
    EXPECT_EQ(rig.store->localMutations().last().targetToken, QStringLiteral("v2"));
    EXPECT_FALSE(panel.model()->expandedPickerID());
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), pill) << "the keyboard back on the pill";

    // Opened again it lists the apps; Escape closes it, and so does a press beside it.
    emit pill->toggled();
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu()->isVisible());
    EXPECT_EQ(menu()->identity(), QStringLiteral("apps"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel.model()->expandedPickerID());
    EXPECT_TRUE(rig.calls.isEmpty()) << "Escape closed the menu, not the panel";
    emit pill->toggled();
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu()->isVisible());
    QWidget* layer = panel.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.appMenuLayer"));
    ASSERT_TRUE(layer);
    QTest::mouseClick(layer, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.model()->expandedPickerID());

    // A press in another window of the program closes it too.
    emit pill->toggled();
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu()->isVisible());
    QWidget elsewhere;
    elsewhere.resize(40, 40);
    elsewhere.show();
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.model()->expandedPickerID());
    panel.dismiss();
}

// A panel of one note to Notion, which a vault or Notes could take instead: its pill holds the
// keyboard and has opened the menu.
struct NoteWithItsAppMenuOpen {
    voice_command_panel_test::PanelRig rig;
    VoiceCommandPreviewPanelController panel { true };
    Picker* pill = nullptr;
    VoiceCommandAppMenu* menu = nullptr;

    void open()
    {
        VoiceCommandPreviewOutcome note = readyOutcome("o1");
        note.selectedApp = candidateOf("notion", "t1");
        note.appAlternatives = { candidateOf("obsidian", "v1"), candidateOf("apple_notes", "n1") };
        rig.load(planOf({ note }));
        panel.show(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        QCoreApplication::processEvents();
        ASSERT_TRUE(panel.view());
        pill = panel.view()->findChild<Picker*>(QStringLiteral("vozudi-ridi-app-picker-o1"));
        ASSERT_TRUE(pill && pill->isInteractive());
        pill->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == pill; }, "the pill to hold the keyboard"));
        emit pill->toggled();
        QCoreApplication::processEvents();
        menu = panel.view()->findChild<VoiceCommandAppMenu*>();
        ASSERT_TRUE(menu && menu->isVisible());
    }
};

// On a busy desktop the window manager's activation of the panel reaches the program after the
// keys the X server already sends the panel's window: those keys, pressed once the menu shows, go
// to the control with the window's keyboard, and they are the menu's there as when it is active
// (not Down scrolling the cards and Space closing the menu from the pill beneath).
TEST(VoiceCommandAppPickerPanel, KeysThePanelsWindowGetsBeforeItsActivationArrivesAreTheOpenMenus)
{
    NoteWithItsAppMenuOpen open;
    ASSERT_NO_FATAL_FAILURE(open.open());
    voice_command_panel_test::PanelRig& rig = open.rig;
    VoiceCommandPreviewPanelController& panel = open.panel;
    Picker* const pill = open.pill;
    VoiceCommandAppMenu* const menu = open.menu;
    QWidget* const window = panel.view()->window();

    // Another of the program's windows is the active one as far as the program knows.
    QWidget elsewhere;
    elsewhere.resize(40, 40);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == &elsewhere; }, "the other window to be active"));
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(window->focusWidget(), pill) << "the panel's own keyboard is on the pill";

    // The keys as the X server delivers them: to the panel's window.
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(menu->focusedID(), candidateOf("obsidian", "v1").id()) << "Down moves the menu's mark";
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return !rig.store->localMutations().isEmpty(); }, "Space to choose the marked app"))
        << "the menu is " << (menu->isVisible() ? "open" : "closed");
    EXPECT_EQ(rig.store->localMutations().last().operation, VoiceCommandPreviewOperation::selectApp);
    EXPECT_EQ(rig.store->localMutations().last().connectorID, QStringLiteral("obsidian"));
    EXPECT_FALSE(menu->isVisible());
    panel.dismiss();
}

// The keyboard stays on the pill while the arrows move the menu's mark, so a screen reader hears
// the row the arrows are on from the menu: it names that row, as it is drawn, as its focused child.
TEST(VoiceCommandAppPickerPanel, TheMenuNamesTheRowTheArrowsAreOnAsItsFocusedItem)
{
    NoteWithItsAppMenuOpen open;
    ASSERT_NO_FATAL_FAILURE(open.open());
    VoiceCommandPreviewPanelController& panel = open.panel;
    Picker* const pill = open.pill;
    VoiceCommandAppMenu* const menu = open.menu;
    ASSERT_EQ(menu->optionIDs().size(), 3);

    // The row as drawn: the title its label shows; and every row that reads as focused.
    const auto drawnTitleOf = [&](const QString& id) {
        auto* row = menu->findChild<QWidget*>(QStringLiteral("vozudi-ridi-app-choice-") + id);
        const QList<QLabel*> labels = row ? row->findChildren<QLabel*>() : QList<QLabel*>();
        for (const QLabel* label : labels) {
            // The title wraps; the check beside it does not.
            if (label->wordWrap())
                return label->text();
        }
        return QString();
    };
    const auto rowsHeardFocused = [&] {
        QStringList heard;
        for (const QString& id : menu->optionIDs()) {
            auto* row = menu->findChild<QWidget*>(QStringLiteral("vozudi-ridi-app-choice-") + id);
            QAccessibleInterface* item = row ? QAccessible::queryAccessibleInterface(row) : nullptr;
            if (item && item->state().focused)
                heard << item->text(QAccessible::Name);
        }
        return heard;
    };
    const struct {
        const char* what;
        int key;
        int row;
    } steps[] = {
        { "opened on the current destination", 0, 0 },
        { "Down", Qt::Key_Down, 1 },
        { "Down again", Qt::Key_Down, 2 },
        { "Up", Qt::Key_Up, 1 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.key) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(step.key));
            QCoreApplication::processEvents();
        }
        const QString id = menu->optionIDs().at(step.row);
        ASSERT_EQ(menu->focusedID(), id);
        const QString title = drawnTitleOf(id);
        ASSERT_FALSE(title.isEmpty());
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu);
        ASSERT_TRUE(list);
        QAccessibleInterface* current = list->focusChild();
        ASSERT_TRUE(current) << "the menu names a focused row";
        EXPECT_EQ(current->text(QAccessible::Name), title);
        EXPECT_EQ(current->role(), QAccessible::MenuItem);
        EXPECT_EQ(rowsHeardFocused(), QStringList { title }) << "one row reads as focused";
        EXPECT_EQ(QApplication::focusWidget(), pill) << "the keyboard itself stays on the pill";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_FALSE(menu->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), pill);
    EXPECT_TRUE(rowsHeardFocused().isEmpty()) << "a closed menu's rows hold no focus";
    panel.dismiss();
}

} // namespace
} // namespace venkal
