#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/buttons/venkal_switch_widget.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/fixed_texts.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/venkal_localization_catalog.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/main_window.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "app/shell/settings/settings_page_model.h"
#include "app/shell/settings/settings_page_widget.h"
#include "app/shell/about/about_page_model.h"
#include "app/shell/account/venkal_contained_account_panel_widget.h"
#include "app/shell/chrome/venkal_contact.h"
#include "app/shell/tarvo_palette.h"
#include "app/shortcuts/hotkey_registration_failure.h"
#include "tests/support/fakes/fake_hotkey_center.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/layout/menu_rows.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class SettingsPageWidgetTest : public ::testing::Test {
protected:
    SettingsPageWidgetTest()
    {
        ExpressionWorkspace workspace = hub.state->userData().workspace();
        workspace.hasCompletedOnboarding = true;
        hub.state->userData().setWorkspace(workspace);
        root = std::make_unique<TarvoRootViewModel>(*hub.state);
        root->selectPage(TarvoPage::input);
        view = std::make_unique<TarvoRootViewWidget>(*root);
        view->resize(1120, 720);
        view->show();
        page = qobject_cast<SettingsPageWidget*>(view->pageContent());
    }

    void storePreferences(bool sharing, ExpressionInputLanguage spoken)
    {
        ExpressionWorkspace workspace = hub.state->userData().workspace();
        workspace.inputPreferences.contextSharingEnabled = sharing;
        workspace.inputPreferences.inputLanguage = spoken;
        hub.state->userData().setWorkspace(workspace);
    }

    testing::ShellTestHub hub;
    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<TarvoRootViewWidget> view;
    SettingsPageWidget* page = nullptr;
};

TEST_F(SettingsPageWidgetTest, TheInputPageShowsTheStoredValuesAndFollowsAnotherWorkspaceInPlace)
{
    ASSERT_NE(page, nullptr) << "the Settings page fills the input slot";
    EXPECT_EQ(page->title()->text(), QStringLiteral("Settings"));
    EXPECT_TRUE(page->contextSharingSwitch()->isChecked());
    EXPECT_TRUE(page->multilingualSwitch()->isChecked());
    EXPECT_EQ(page->inputLanguageMenu()->text(), QStringLiteral("Auto detect"));
    EXPECT_EQ(page->themeMenu()->options().size(), 3);
    EXPECT_FALSE(page->shortcutNotice()->isVisibleTo(page)) << "no registration issues";

    // Another account's workspace arrives: the same controls show its values.
    VenkalSwitchWidget* sharing = page->contextSharingSwitch();
    storePreferences(false, ExpressionInputLanguage::german);
    EXPECT_EQ(page->contextSharingSwitch(), sharing);
    EXPECT_FALSE(sharing->isChecked());
    EXPECT_EQ(page->inputLanguageMenu()->text(), QStringLiteral("German"));

    // The switch is a toggle named by its row's title.
    QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(sharing);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("Share app context"));
    EXPECT_TRUE(toggle->state().checkable);
    EXPECT_FALSE(toggle->state().checked);
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(hub.state->userData().workspace().inputPreferences.contextSharingEnabled)
        << "the toggle wrote the workspace";
}

TEST_F(SettingsPageWidgetTest, AnOpenMenuAndTheFocusSurviveChangesThatDoNotConcernThem)
{
    ASSERT_NE(page, nullptr);
    QApplication::setActiveWindow(view.get());
    page->multilingualSwitch()->setFocus();
    page->interfaceLanguageMenu()->openRows();
    QPointer<MenuRowPopup> menu = page->interfaceLanguageMenu()->openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->rows().size(), 8);
    EXPECT_TRUE(menu->rows().first()->isChecked());

    storePreferences(false, ExpressionInputLanguage::french);
    hub.state->userData().setPermissions({ true, true });
    EXPECT_EQ(page->interfaceLanguageMenu()->openMenu(), menu.data()) << "the open menu stayed";
    EXPECT_EQ(menu->rows().size(), 8);
    menu->close();
    EXPECT_TRUE(page->multilingualSwitch()->hasFocus() || QApplication::focusWidget() == page->multilingualSwitch());
    EXPECT_FALSE(page->microphoneRow()->authorizeButton()->isVisibleTo(page)) << "granted: no button";
    EXPECT_EQ(page->microphoneRow()->pill()->text(), QStringLiteral("Granted"));
}

// A click opens each drop-down's choices as the kit's rows, drawn in the appearance, and never
// as the platform's menu, which stays white in the dark and creative looks.
TEST_F(SettingsPageWidgetTest, EachDropDownOpensTheKitsRows)
{
    ASSERT_NE(page, nullptr);
    for (SettingsMenuSelectorWidget* menu : { page->inputLanguageMenu(), page->interfaceLanguageMenu(), page->themeMenu() }) {
        SCOPED_TRACE(menu->accessibleName().toStdString());
        menu->click();
        ASSERT_TRUE(testing::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, "a menu shown"));
        QWidget* shown = QApplication::activePopupWidget();
        EXPECT_EQ(qobject_cast<QMenu*>(shown), nullptr) << "the platform's menu";
        ASSERT_EQ(shown, menu->openMenu());
        EXPECT_EQ(menu->openMenu()->rows().size(), menu->options().size());
        shown->close();
        ASSERT_TRUE(testing::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, "the menu closed"));
    }
}

TEST_F(SettingsPageWidgetTest, ChoosingALanguageRetitlesThePageAndItsOptionsAtOnce)
{
    ASSERT_NE(page, nullptr);
    page->interfaceLanguageMenu()->openRows();
    MenuRowPopup* menu = page->interfaceLanguageMenu()->openMenu();
    ASSERT_NE(menu, nullptr);
    menu->rows().at(2)->click();  // Deutsch
    ASSERT_TRUE(testing::waitUntil(
        [&] { return hub.state->settingsModel().value().interfaceLanguage == InterfaceLanguage::german; },
        "the chosen language in the settings"));
    EXPECT_EQ(page->interfaceLanguageMenu()->text(), QStringLiteral("Deutsch"));
    EXPECT_EQ(page->title()->text(), QStringLiteral("Einstellungen"));
    const QList<SettingsMenuOption> spoken = page->inputLanguageMenu()->options();
    EXPECT_EQ(spoken.at(1).title, QStringLiteral("Englisch"));
    EXPECT_EQ(page->contextSharingSwitch()->accessibleName(), QStringLiteral("App-Kontext teilen"));
}

TEST_F(SettingsPageWidgetTest, AssistiveTechnologiesHearEachPermissionWithItsStateAndEachMenuWithItsChoice)
{
    ASSERT_NE(page, nullptr);
    hub.state->userData().setPermissions({ true, false });
    const auto nameOf = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    // The state alone ("Granted", "Granted") would not say which permission it is.
    EXPECT_EQ(nameOf(page->microphoneRow()->pill()), QStringLiteral("Microphone — Granted"));
    EXPECT_EQ(nameOf(page->accessibilityRow()->pill()), QStringLiteral("Accessibility — Pending"));
    EXPECT_EQ(nameOf(page->microphoneRow()), QStringLiteral("Microphone"));
    EXPECT_EQ(nameOf(page->microphoneRow()->titleLabel()), QStringLiteral("Microphone"));
    hub.state->userData().setPermissions({ true, true });
    EXPECT_EQ(nameOf(page->accessibilityRow()->pill()), QStringLiteral("Accessibility — Granted"));

    // A drop-down is read as Qt reads a combo box: its row's title, and the choice it shows.
    QAccessibleInterface* theme = QAccessible::queryAccessibleInterface(page->themeMenu());
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->role(), QAccessible::ComboBox);
    EXPECT_EQ(theme->text(QAccessible::Name), QStringLiteral("Theme"));
    EXPECT_EQ(theme->text(QAccessible::Value), page->themeMenu()->text());
    EXPECT_FALSE(theme->text(QAccessible::Value).isEmpty());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(page->inputLanguageMenu());
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Value), QStringLiteral("Auto detect"));
    storePreferences(true, ExpressionInputLanguage::german);
    EXPECT_EQ(spoken->text(QAccessible::Value), QStringLiteral("German"));
    // Each of the three also reads its choice as its text, and holds its choices as children, the
    // shown one checked; pressing a child chooses it as its menu row does.
    for (SettingsMenuSelectorWidget* menu : { page->inputLanguageMenu(), page->interfaceLanguageMenu(), page->themeMenu() }) {
        QAccessibleInterface* dropDown = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(dropDown, nullptr);
        ASSERT_NE(dropDown->textInterface(), nullptr);
        EXPECT_EQ(dropDown->textInterface()->text(0, dropDown->textInterface()->characterCount()), menu->text());
        ASSERT_EQ(dropDown->childCount(), menu->options().size());
        int checked = 0;
        for (int index = 0; index < dropDown->childCount(); ++index) {
            QAccessibleInterface* choice = dropDown->child(index);
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->parent(), dropDown);
            EXPECT_EQ(dropDown->indexOfChild(choice), index);
            EXPECT_EQ(choice->text(QAccessible::Name), menu->options().at(index).title);
            if (choice->state().checked) {
                ++checked;
                EXPECT_EQ(choice->text(QAccessible::Name), menu->text());
            }
        }
        EXPECT_EQ(checked, 1);
    }
    QAccessibleInterface* english = nullptr;
    for (int index = 0; index < spoken->childCount(); ++index) {
        if (spoken->child(index)->text(QAccessible::Name) == QStringLiteral("English"))
            english = spoken->child(index);
    }
    ASSERT_NE(english, nullptr);
    ASSERT_NE(english->actionInterface(), nullptr);
    english->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(testing::waitUntil([&] { return spoken->text(QAccessible::Value) == QStringLiteral("English"); }, "the choice made"));
    EXPECT_TRUE(english->state().checked);

    // Open, the drop-down still reads as one, and names its menu (a popup Qt leaves out of the
    // application's children) after its choices, so a reader reaches the rows shown.
    SettingsMenuSelectorWidget* themeMenu = page->themeMenu();
    themeMenu->click();
    ASSERT_TRUE(testing::waitUntil([&] { return themeMenu->openMenu() != nullptr; }, "the theme's menu shown"));
    EXPECT_EQ(theme->role(), QAccessible::ComboBox);
    EXPECT_EQ(theme->text(QAccessible::Value), themeMenu->text());
    EXPECT_TRUE(theme->state().expanded);
    ASSERT_EQ(theme->childCount(), themeMenu->options().size() + 1);
    QAccessibleInterface* shownMenu = theme->child(theme->childCount() - 1);
    ASSERT_NE(shownMenu, nullptr);
    EXPECT_EQ(shownMenu->object(), themeMenu->openMenu());
    EXPECT_EQ(theme->indexOfChild(shownMenu), theme->childCount() - 1);
    EXPECT_EQ(shownMenu->childCount(), themeMenu->options().size());
    themeMenu->openMenu()->hide();
    EXPECT_FALSE(theme->state().expanded);
    EXPECT_EQ(theme->childCount(), themeMenu->options().size());

    // A switch takes the role of Qt's checkable buttons, the one whose checked state is read.
    QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(page->multilingualSwitch());
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_TRUE(toggle->state().checked);
}

TEST_F(SettingsPageWidgetTest, NothingOnThePageIsReadByItsObjectName)
{
    ASSERT_NE(page, nullptr);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(page);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Settings"));
    // Texts, controls and the sections they sit in: a screen reader falls back to the object
    // name of any that has no name of its own.
    const QSet<QAccessible::Role> named { QAccessible::StaticText, QAccessible::Heading, QAccessible::Grouping,
        QAccessible::Button, QAccessible::CheckBox, QAccessible::ComboBox };
    QList<QAccessibleInterface*> pending { root };
    int checked = 0;
    while (!pending.isEmpty()) {
        QAccessibleInterface* node = pending.takeFirst();
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* child = node->child(i))
                pending.append(child);
        auto* widget = qobject_cast<QWidget*>(node->object());
        if (!widget || !widget->isVisibleTo(page))
            continue;
        const bool showsText = qobject_cast<TrackedTextLabel*>(widget) && !static_cast<TrackedTextLabel*>(widget)->text().isEmpty();
        if (!showsText && !named.contains(node->role()))
            continue;
        ++checked;
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << widget->objectName().toStdString();
    }
    EXPECT_GT(checked, 15) << "the walk reached the page's rows";
}

TEST(SettingsPageOnTheMainWindow, AThemeChangeRebuildsThePageWhereItWasScrolled)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    const auto restore = qScopeGuard([before] { TarvoPalette::shared().apply(before); });
    testing::ShellTestHub hub;
    MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), false);
    window.resize(1080, 560);
    window.show();
    window.rootModel().selectPage(TarvoPage::input);
    QScrollBar* bar = window.rootView()->pageScrollArea()->verticalScrollBar();
    ASSERT_TRUE(testing::waitUntil([&] { return bar->maximum() > 200; }, "a Settings page taller than the window"));
    // The page takes its saved place one turn after it is made: the user scrolls after that.
    QCoreApplication::processEvents();
    bar->setValue(200);

    const QPointer<QWidget> firstPage = window.rootView()->pageContent();
    ASSERT_NE(qobject_cast<SettingsPageWidget*>(firstPage.data()), nullptr);
    const TarvoAppearanceMode other = TarvoPalette::shared().mode() == TarvoAppearanceMode::creative
        ? TarvoAppearanceMode::light
        : TarvoAppearanceMode::creative;
    appearance_mode_selector::select(*hub.state, other);
    ASSERT_TRUE(testing::waitUntil([&] { return !firstPage && window.rootView()->pageContent(); }, "the rebuilt view"));
    QScrollBar* rebuilt = window.rootView()->pageScrollArea()->verticalScrollBar();
    ASSERT_TRUE(testing::waitUntil([&] { return rebuilt->value() == 200; }, "the page back at its offset"));
}

// Every text the two pages and the account popover show in English, with a row for each of the
// six catalog languages; the texts that carry their own per-language table are known by name.
QSet<QString> shownTexts(const QWidget& root)
{
    QSet<QString> texts;
    const auto take = [&](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts.insert(text);
    };
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root))
            continue;
        take(widget->accessibleName());
        take(widget->toolTip());
        if (const auto* label = qobject_cast<const TrackedTextLabel*>(widget))
            take(label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            take(button->text());
    }
    return texts;
}

TEST(SettingsAndAboutTexts, EveryTextShownInEnglishHasItsSixCatalogRows)
{
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", "1");
    testing::ShellTestHub hub(true);
    ASSERT_FALSE(hub.hotkeys->registeredHotkeys().isEmpty());
    hub.hotkeys->failRegistration(hub.hotkeys->registeredHotkeys().first(), HotkeyRegistrationFailure::duplicateShortcut());
    hub.state->configureHotkeys();
    TarvoRootViewModel root(*hub.state);
    TarvoRootViewWidget view(root);
    view.resize(1120, 900);
    view.show();

    QSet<QString> texts;
    for (const TarvoPage page : { TarvoPage::input, TarvoPage::about }) {
        root.selectPage(page);
        ASSERT_NE(view.pageContent(), nullptr);
        texts += shownTexts(*view.pageContent());
    }
    root.setAccountPopoverPresented(true);
    ASSERT_NE(view.accountPanel(), nullptr);
    texts += shownTexts(*view.accountPanel());
    ASSERT_TRUE(texts.contains(QStringLiteral("Check for updates")));
    ASSERT_TRUE(texts.contains(QStringLiteral("Reset onboarding")));
    ASSERT_TRUE(texts.contains(QStringLiteral("Sign in")));

    // Fixed in all eight languages at their use site, or names that stay as they are.
    QSet<QString> ownTables { QStringLiteral("Venkal"), VenkalContact::title(InterfaceLanguage::english),
        AboutPageModel::Links::build().supportEmail };
    for (const char* name : { "settings.shareAppContext", "settings.account", "about.tagline" })
        ownTables.insert(fixed_texts::text(QString::fromLatin1(name), InterfaceLanguage::english));
    for (int language = 0; language < 8; ++language)
        ownTables.insert(fixed_texts::text(QStringLiteral("interfaceLanguage.ownName"), InterfaceLanguage(language)));

    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    QStringList missing;
    for (const QString& text : std::as_const(texts)) {
        // Texts composed with a number or a shortcut are filled templates, and a button named
        // with its row joins two texts checked each on their own; a catch-all template would
        // answer for any text, so only the exact rows are asked here.
        static const QRegularExpression composed(QStringLiteral("\\d| · | — "));
        if (ownTables.contains(text) || text.contains(composed))
            continue;
        for (const InterfaceLanguage language : { InterfaceLanguage::spanish, InterfaceLanguage::german,
                 InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::japanese,
                 InterfaceLanguage::korean }) {
            if (!catalog.localizedText(text, language)) {
                missing << text;
                break;
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(" | ")).toStdString();
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
    qunsetenv("VENKAL_INTERNAL_TEST_UI_VISIBLE");
}

TEST(SettingsAndAboutTexts, TheMicrophoneStatusAfterTheSoundSettingsOpenNamesNoOtherSystem)
{
    QSet<QString> seen;
    for (int language = 0; language < 8; ++language) {
        const QString text = VenkalCopy(InterfaceLanguage(language))
                                 .text(QStringLiteral("已打开声音设置。请选择一个输入设备，然后回到这里。"),
                                     QStringLiteral("Opened the sound settings. Choose an input device, then return here."));
        EXPECT_FALSE(text.isEmpty()) << language;
        EXPECT_FALSE(text.contains(QStringLiteral("macOS")) || text.contains(QStringLiteral("Mac"))) << text.toStdString();
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 8) << "each language has its own sentence";
}

}  // namespace
}  // namespace venkal
