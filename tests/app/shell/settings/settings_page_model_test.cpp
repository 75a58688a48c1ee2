#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/settings/settings_store.h"
#include "app/shell/settings/settings_page_model.h"
#include "app/shell/tarvo_palette.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "platform/fake/in_memory_secret_store.h"
#include "tests/app/shell/shell_test_hub.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace venkal {
namespace {

AppSettings storedSettingsOf(const testing::ShellTestHub& hub)
{
    SettingsStore store(hub.defaults, std::make_shared<InMemorySecretStore>(), [] { return QStringList { "en-US" }; });
    return store.load();
}

void writeLanguage(AppState& state, InterfaceLanguage language)
{
    AppSettings settings = state.settingsModel().value();
    settings.interfaceLanguage = language;
    state.writeSettings(settings);
}

class SettingsPageModelNoticeTest : public ::testing::Test {
protected:
    SettingsPageModelNoticeTest()
    {
        // Two assistants of the user's own, so that more than five shortcuts are registered.
        ExpressionWorkspace workspace = hub.state->userData().workspace();
        for (const auto& [name, keyCode] : { std::pair { "Letters", 18u }, std::pair { "Notes", 19u } }) {
            ExpressionAgent agent;
            agent.id = QUuid::createUuid();
            agent.name = QString::fromLatin1(name);
            agent.shortcut = Hotkey { keyCode, Hotkey::control };
            agent.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
            workspace.agents.append(agent);
        }
        hub.state->userData().setWorkspace(workspace);
        all = hub.hotkeys->registeredHotkeys();
    }

    // Every registered shortcut but the first `working` fails: the first with the desktop's
    // "taken" status, the rest as duplicates.
    void failAllBut(qsizetype working)
    {
        ASSERT_GE(all.size(), 6) << "the default shortcuts and the assistants";
        for (qsizetype i = working; i < all.size(); ++i)
            hub.hotkeys->failRegistration(all.at(i),
                i == working ? HotkeyRegistrationFailure::systemRegistrationFailed(10)
                             : HotkeyRegistrationFailure::duplicateShortcut());
        hub.state->configureHotkeys();
    }

    testing::ShellTestHub hub { true };
    SettingsPageModel model { *hub.state };
    QList<Hotkey> all;
};

TEST_F(SettingsPageModelNoticeTest, HeadlineListsFourAndCountsTheRestWithTheFirstFailuresGuidance)
{
    EXPECT_EQ(model.shortcutFailureNotice(), std::nullopt);
    const qsizetype registered = all.size();

    failAllBut(registered - 1);
    auto one = model.shortcutFailureNotice();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->headline, QStringLiteral("1 shortcut is not active"));
    ASSERT_EQ(one->lines.size(), 1);
    EXPECT_TRUE(one->lines.first().startsWith(QStringLiteral("\u2022 "))) << one->lines.first().toStdString();
    EXPECT_TRUE(one->lines.first().contains(QStringLiteral(" \u00B7 ")));
    EXPECT_TRUE(one->guidance.contains(QStringLiteral("(10)"))) << one->guidance.toStdString();

    failAllBut(registered - 4);
    auto four = model.shortcutFailureNotice();
    ASSERT_TRUE(four);
    EXPECT_EQ(four->lines.size(), 4) << "four issues: no overflow line";

    failAllBut(registered - 5);
    auto five = model.shortcutFailureNotice();
    ASSERT_TRUE(five);
    EXPECT_EQ(five->headline, QStringLiteral("5 shortcuts are not active"));
    ASSERT_EQ(five->lines.size(), 5);
    EXPECT_EQ(five->lines.last(), QStringLiteral("1 more shortcut is not active."));
    EXPECT_EQ(five->guidance, one->guidance) << "the guidance always speaks of the first issue";
}

TEST_F(SettingsPageModelNoticeTest, OwnerNamesFollowALanguageChangeWithoutANewRegistration)
{
    // The base shortcut is registered first; it fails with the desktop's status.
    failAllBut(0);
    const HotkeyRegistrationIssue first = hub.state->hotkeyRegistrar()->hotkeyRegistrationIssues().first();
    ASSERT_EQ(first.scope, ShortcutValidationScope::base());
    ASSERT_EQ(model.shortcutFailureNotice()->lines.first(),
        QStringLiteral("\u2022 Default shortcut \u00B7 ") + first.hotkey.displayString());

    writeLanguage(*hub.state, InterfaceLanguage::chinese);
    const auto notice = model.shortcutFailureNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->headline, QStringLiteral("有 %1 个快捷键未生效").arg(hub.state->hotkeyRegistrar()->hotkeyRegistrationIssues().size()));
    EXPECT_EQ(notice->lines.first(), QStringLiteral("\u2022 默认快捷键 \u00B7 ") + first.hotkey.displayString());
    EXPECT_EQ(hub.state->hotkeyRegistrar()->hotkeyRegistrationIssues().first().ownerName, QStringLiteral("Default shortcut"))
        << "no registration pass ran: the page names the owner itself";
}

TEST(SettingsPageModel, MenusOfferEveryChoiceTitledInTheCurrentLanguage)
{
    testing::ShellTestHub hub;
    SettingsPageModel model(*hub.state);
    const auto spoken = model.inputLanguageOptions();
    ASSERT_EQ(spoken.size(), 15);
    EXPECT_EQ(spoken.first().title, QStringLiteral("Auto detect"));
    EXPECT_EQ(spoken.at(2).title, QStringLiteral("Spanish"));
    EXPECT_EQ(spoken.last().value, ExpressionInputLanguage::korean);

    const auto shown = SettingsPageModel::interfaceLanguageOptions();
    QStringList names;
    for (const auto& option : shown)
        names << option.title;
    EXPECT_EQ(names, (QStringList { "English", "Español", "Deutsch", "Français", "Português", "中文", "日本語", "한국어" }));

    writeLanguage(*hub.state, InterfaceLanguage::german);
    EXPECT_EQ(model.inputLanguageOptions().at(1).title, QStringLiteral("Englisch"));
    EXPECT_EQ(SettingsPageModel::interfaceLanguageOptions().first().title, QStringLiteral("English"))
        << "each language keeps its own name";
    EXPECT_EQ(SettingsPageModel::shareAppContextTitle(InterfaceLanguage::german), QStringLiteral("App-Kontext teilen"));
    EXPECT_EQ(SettingsPageModel::shareAppContextTitle(InterfaceLanguage::french),
        QStringLiteral("Partager le contexte de l’application"));
}

TEST(SettingsPageModel, ControlsWriteTheWorkspaceAndTheSettingsAtOnce)
{
    testing::ShellTestHub hub;
    SettingsPageModel model(*hub.state);
    EXPECT_TRUE(model.inputPreferences().contextSharingEnabled);

    model.setContextSharingEnabled(false);
    model.setInputLanguage(ExpressionInputLanguage::japanese);
    model.setMultilingualInputEnabled(false);
    const ExpressionInputPreferences stored = hub.state->userData().workspace().inputPreferences;
    EXPECT_FALSE(stored.contextSharingEnabled);
    EXPECT_FALSE(stored.multilingualInputEnabled);
    EXPECT_EQ(stored.inputLanguage, ExpressionInputLanguage::japanese);

    model.setInterfaceLanguage(InterfaceLanguage::german);
    EXPECT_EQ(model.language(), InterfaceLanguage::german);
    EXPECT_EQ(storedSettingsOf(hub).interfaceLanguage, InterfaceLanguage::german);
    EXPECT_EQ(model.text(QStringLiteral("设置"), QStringLiteral("Settings")), QStringLiteral("Einstellungen"));
}

TEST(AppearanceModeSelector, ShowsAndWritesTheFamily)
{
    // The palette is the process's: it goes back as it was.
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    const auto restore = qScopeGuard([before] { TarvoPalette::shared().apply(before); });
    testing::ShellTestHub hub;
    const auto options = appearance_mode_selector::options(InterfaceLanguage::english);
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options.at(0).value, TarvoAppearanceMode::dark);
    EXPECT_EQ(options.at(1).value, TarvoAppearanceMode::light);
    EXPECT_EQ(options.at(2).value, TarvoAppearanceMode::creative);

    for (const auto& [stored, shown] : { std::pair { TarvoAppearanceMode::sunset, TarvoAppearanceMode::dark },
             std::pair { TarvoAppearanceMode::atelier, TarvoAppearanceMode::light },
             std::pair { TarvoAppearanceMode::nimbus, TarvoAppearanceMode::light },
             std::pair { TarvoAppearanceMode::peach, TarvoAppearanceMode::light },
             std::pair { TarvoAppearanceMode::mosaic, TarvoAppearanceMode::light } }) {
        AppSettings settings = hub.state->settingsModel().value();
        // Written past the reaction, as an older document would hold it.
        settings.appearanceMode = stored;
        hub.state->settingsModel().setValue(settings);
        EXPECT_EQ(appearance_mode_selector::selection(*hub.state), shown);
    }

    AppSettings sunset = hub.state->settingsModel().value();
    sunset.appearanceMode = TarvoAppearanceMode::sunset;
    hub.state->settingsModel().setValue(sunset);
    appearance_mode_selector::select(*hub.state, TarvoAppearanceMode::dark);
    EXPECT_EQ(hub.state->settingsModel().value().appearanceMode, TarvoAppearanceMode::dark);
    EXPECT_EQ(storedSettingsOf(hub).appearanceMode, TarvoAppearanceMode::dark);

    appearance_mode_selector::select(*hub.state, TarvoAppearanceMode::creative);
    EXPECT_EQ(TarvoPalette::shared().mode(), TarvoAppearanceMode::creative);
    EXPECT_EQ(storedSettingsOf(hub).appearanceMode, TarvoAppearanceMode::creative);
}

}  // namespace
}  // namespace venkal
