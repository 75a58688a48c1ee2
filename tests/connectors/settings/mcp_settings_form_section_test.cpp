// The connection settings in their form presentation, where the program puts them: a section of
// the Settings page, reached from the sidebar, whose connector actions go to the hub at once.

#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "app/shell/sidebar/tarvo_sidebar_widget.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "ui-kit/text/tracked_text.h"
#include "app/shell/tarvo_page.h"
#include "connector-settings/view/mcp_settings_app_card_widget.h"
#include "connector-settings/view/mcp_settings_form_section.h"
#include "tests/connectors/settings/mcp_settings_hub_fixture.h"
#include "ui-kit/access/keyboard_focus.h"

#include "app/design/controls/buttons/venkal_button_widget.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Preset = MCPSettingsConnectorPreset;
using testing::SettingsOverHub;
using testing::waitUntil;

// The main window over the hub at `size`, with the program's connections section on its
// Settings page.
struct SettingsPageWindow {
    explicit SettingsPageWindow(QSize size)
    {
        TarvoSheetFactories factories;
        factories.connectionSettingsSection = mcp_settings_form_section::maker();
        window.setSheetFactories(factories);
        window.resize(size);
        window.show();
    }

    SettingsOverHub hub;
    TarvoRootViewModel root { *hub.state };
    TarvoRootViewWidget window { root };
};

// The Settings page from the sidebar shows "Connected Apps & MCP" with the ten app cards; a
// vault typed into its Obsidian editor is saved by "Save Connector" into the hub at once (no
// shared Save on that page), after which the button reads "Update Connector"; its smart paste
// reads the clipboard, and the remote server's editor offers the MCP servers import.
TEST(MCPSettingsFormSection, TheSettingsPagesConnectionsSectionSavesAtOnceAndOffersSmartPasteAndTheServerImport)
{
    QTemporaryDir vault;
    SettingsPageWindow settings(QSize(1280, 900));
    SettingsOverHub& hub = settings.hub;
    TarvoRootViewWidget& window = settings.window;

    auto* settingsRow = window.sidebar()->findChild<QAbstractButton*>(QStringLiteral("sidebar-row-") + rawValue(TarvoPage::input));
    ASSERT_TRUE(settingsRow);
    settingsRow->click();
    MCPSettingsFormSectionWidget* section = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (section = window.pageSlot()->findChild<MCPSettingsFormSectionWidget*>()) != nullptr; },
        "the connections section on the Settings page"));
    MCPSettingsViewModel& model = section->model();
    EXPECT_EQ(model.presentation(), MCPSettingsPresentation::formSection);
    // Headed and carded as the page's other sections, its grid in their column.
    ASSERT_TRUE(section->section());
    const TrackedTextLabel* title = section->section()->titleLabel();
    EXPECT_EQ(title->text(), QStringLiteral("Connected Apps & MCP"));
    EXPECT_EQ(title->font(), window.pageSlot()->findChild<SettingsSectionWidget*>(QStringLiteral("settings-section-input"))->titleLabel()->font());
    const QList<MCPSettingsAppCardWidget*> cards = section->findChildren<MCPSettingsAppCardWidget*>();
    EXPECT_EQ(cards.size(), 10);
    const auto inPage = [&](const QWidget& widget) { return QRect(widget.mapTo(window.pageSlot(), QPoint(0, 0)), widget.size()); };
    const QRect inputContent = inPage(*window.pageSlot()->findChild<SettingsSectionWidget*>(QStringLiteral("settings-section-input"))->content());
    ASSERT_TRUE(waitUntil([&] { return cards.first()->width() > 0; }, "the grid laid out"));
    int offered = 0;
    for (const MCPSettingsAppCardWidget* card : cards) {
        if (!card->isVisibleTo(section))
            continue;
        ++offered;
        SCOPED_TRACE(card->objectName().toStdString());
        const QRect placed = inPage(*card);
        EXPECT_GE(placed.left(), inputContent.left());
        EXPECT_LE(placed.right(), inputContent.right());
        // The app's name and its connection method fit whole: nothing is shortened.
        EXPECT_GE(card->width(), card->minimumSizeHint().width());
    }
    EXPECT_GE(offered, 8);

    const auto shown = [&](const char* name) -> QWidget* {
        for (QWidget* found : section->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (found->isVisibleTo(section))
                return found;
        return nullptr;
    };
    const auto pressCard = [&](Preset preset, const char* field) -> bool {
        auto* card = section->findChild<MCPSettingsAppCardWidget*>(QStringLiteral("appCard-") + mcp_settings_preset::id(preset));
        if (!card)
            return false;
        card->click();
        return bool(waitUntil([&] { return model.state().selectedPreset == preset && shown(field); },
            "the app's editor"));
    };
    const auto saveButtonTitle = [&] {
        const auto* save = dynamic_cast<VenkalButtonWidget*>(shown("connectorSave"));
        return save ? save->model().title : QString();
    };

    // Each card is read by its app's name and taken by the keyboard: Tab shows the ring on it,
    // Space chooses it.
    auto* obsidian = section->findChild<MCPSettingsAppCardWidget*>(QStringLiteral("appCard-obsidian"));
    ASSERT_TRUE(obsidian);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(obsidian)->text(QAccessible::Name), QStringLiteral("Obsidian"));
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }, "the window to hold the keyboard"));
    KeyboardFocus::giveFocus(*obsidian, true);
    EXPECT_TRUE(KeyboardFocus::showsRing(*obsidian));
    QTest::keyClick(obsidian, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return model.state().selectedPreset == Preset::obsidian && shown("connectorEndpoint"); },
        "Space to choose the Obsidian card"));
    EXPECT_TRUE(waitUntil([&] { return saveButtonTitle() == QLatin1String("Save Connector"); }, "Save Connector"))
        << saveButtonTitle().toStdString();
    auto* endpoint = qobject_cast<QLineEdit*>(shown("connectorEndpoint"));
    ASSERT_TRUE(endpoint);
    QTest::keyClicks(endpoint, vault.path());
    ASSERT_TRUE(waitUntil([&] { return shown("connectorSave") && shown("connectorSave")->isEnabled(); }, "Save Connector enabled"));
    static_cast<QAbstractButton*>(shown("connectorSave"))->click();
    ASSERT_TRUE(waitUntil([&] { return hub.savedOfKind(VoiceWorkflowConnectorKind::obsidianVault).has_value(); },
        "the vault saved into the hub"))
        << hub.status().toStdString();
    EXPECT_EQ(hub.savedOfKind(VoiceWorkflowConnectorKind::obsidianVault)->endpointURLString, vault.path());
    EXPECT_TRUE(waitUntil([&] { return saveButtonTitle() == QLatin1String("Update Connector"); }, "Update Connector"))
        << saveButtonTitle().toStdString();

    // Smart paste: a Notion token on the clipboard moves the editor to Notion with it.
    QGuiApplication::clipboard()->setText(QStringLiteral("ntn_form-section-token-0123456789abcdef"));
    auto* smart = qobject_cast<QAbstractButton*>(shown("smartPaste"));
    ASSERT_TRUE(smart);
    smart->click();
    EXPECT_TRUE(waitUntil([&] { return model.state().selectedPreset == Preset::notion; }, "the Notion editor filled"))
        << hub.status().toStdString();
    EXPECT_EQ(model.state().bearerToken, QStringLiteral("ntn_form-section-token-0123456789abcdef"));

    ASSERT_TRUE(pressCard(Preset::customMCP, "mcpImportText"));
    EXPECT_TRUE(shown("mcpImportRead"));
}

// The Settings page as the program shows it (its own sections, then the connections) in a window
// lower than the page: wherever it is scrolled to, a control some of which is in view reads as
// showing, and one well out of view (past a card's height) reads as hidden, its part with it. Qt
// read every switch, menu and app card a screen below as on screen.
TEST(MCPSettingsFormSection, TheSettingsPageReadsItsControlsAsShowingOnlyWhileInView)
{
    SettingsPageWindow shown(QSize(1080, 560));
    TarvoRootViewWidget& window = shown.window;
    shown.root.selectPage(TarvoPage::input);
    QScrollArea* area = window.pageScrollArea();
    QWidget* section = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (section = window.pageSlot()->findChild<MCPSettingsFormSectionWidget*>()) != nullptr; },
        "the connections section on the Settings page"));
    ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->maximum() > 1000; }, "a Settings page far taller than the window"));
    constexpr int cardHeight = 100;
    const auto reading = [&](QWidget* control) {
        for (QWidget* up = control; up && up != window.pageSlot(); up = up->parentWidget()) {
            if (QAccessible::queryAccessibleInterface(up)->state().invisible)
                return false;
        }
        return true;
    };
    // Each control misread where it stands: "hidden in view" or "showing out of view".
    const auto misread = [&] {
        QStringList wrong;
        const QRect view = area->viewport()->rect();
        for (QWidget* control : window.pageSlot()->findChildren<QWidget*>()) {
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(window.pageSlot()))
                continue;
            const QRect placed(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
            const QString name = control->objectName() + QLatin1Char(' ') + control->accessibleName();
            if (view.intersects(placed) && !reading(control))
                wrong << QStringLiteral("hidden in view: ") + name;
            if (!view.adjusted(0, -cardHeight, 0, cardHeight).intersects(placed) && reading(control))
                wrong << QStringLiteral("showing out of view: ") + name;
        }
        return wrong;
    };
    const auto named = [&](const char* name) { return window.pageSlot()->findChild<QWidget*>(QString::fromLatin1(name)); };
    QWidget* theme = named("settings-theme");
    QWidget* obsidian = named("appCard-obsidian");
    ASSERT_TRUE(theme && obsidian);
    QScrollBar* bar = area->verticalScrollBar();
    for (const int place : { 0, bar->maximum() / 2, bar->maximum() }) {
        SCOPED_TRACE(place);
        bar->setValue(place);
        EXPECT_TRUE(waitUntil([&] { return misread().isEmpty(); }, "each control read where it stands"))
            << misread().join(QLatin1Char('\n')).toStdString();
    }
    // The premise: at the top the theme's menu and the app cards lie a screen below, read hidden.
    bar->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return misread().isEmpty(); }, "back at the top"));
    EXPECT_FALSE(reading(theme));
    EXPECT_FALSE(reading(obsidian));
    EXPECT_TRUE(reading(named("settings-multilingual-input")));
    // At the end the page's title reads hidden, the connections' last card showing.
    bar->setValue(bar->maximum());
    EXPECT_TRUE(waitUntil([&] { return !reading(named("settings-page-title")) && reading(obsidian); }, "the end of the page"));

    // Tab from the page's first switch reaches the theme's menu a screen below: scrolled in, it
    // reads as showing.
    bar->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return !reading(theme); }, "the theme's menu out of view again"));
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }, "the window to hold the keyboard"));
    named("settings-multilingual-input")->setFocus(Qt::TabFocusReason);
    for (int presses = 0; presses < 40 && QApplication::focusWidget() != theme; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), theme) << "Tab never reached the theme's menu";
    EXPECT_TRUE(waitUntil([&] { return reading(theme) && misread().isEmpty(); }, "the theme's menu scrolled in and read as showing"))
        << misread().join(QLatin1Char('\n')).toStdString();
}

// What a person reads of a section: the name of each of its shown parts, in order.
QStringList readAloud(const QWidget& section)
{
    QStringList names;
    for (const QWidget* part : section.findChildren<QWidget*>()) {
        if (!part->isVisibleTo(&section))
            continue;
        const QString name = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(part))->text(QAccessible::Name);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// The interface language chosen on the Settings page, above the connections: they read as a
// section made in that language does, in each of the eight (Japanese's words as an anchor).
TEST(MCPSettingsFormSection, TheSectionReadsTheInterfaceLanguageChosenWhileItIsShown)
{
    SettingsOverHub hub;
    MCPSettingsFormSectionWidget switched(*hub.state);
    switched.resize(900, 700);
    switched.show();
    AppSettings settings = hub.state->settingsModel().value();
    ASSERT_EQ(settings.interfaceLanguage, InterfaceLanguage::english);
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        SCOPED_TRACE(int(language));
        settings.interfaceLanguage = language;
        hub.state->settingsModel().setValue(settings);
        MCPSettingsFormSectionWidget fresh(*hub.state);
        fresh.resize(900, 700);
        fresh.show();
        EXPECT_TRUE(waitUntil([&] { return readAloud(switched) == readAloud(fresh); }, "the section in the chosen language"))
            << readAloud(switched).join(QLatin1String(" | ")).toStdString() << "\nmade so:\n"
            << readAloud(fresh).join(QLatin1String(" | ")).toStdString();
        if (language == InterfaceLanguage::japanese) {
            EXPECT_EQ(switched.section()->titleLabel()->text(), QStringLiteral("接続済み App と MCP"));
            const QStringList read = readAloud(switched);
            EXPECT_TRUE(read.contains(QStringLiteral("アプリ"))) << read.join(QLatin1String(" | ")).toStdString();
            EXPECT_TRUE(read.contains(QStringLiteral("0 件接続済み"))) << read.join(QLatin1String(" | ")).toStdString();
        }
    }
}

} // namespace
} // namespace venkal
