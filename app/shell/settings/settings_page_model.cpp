#include "app/shell/settings/settings_page_model.h"

#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/fixed_texts.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/vocabulary_titles.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/shortcuts/hotkey_registration_failure.h"
#include "app/shortcuts/shortcut_owner_names.h"

namespace venkal {

namespace appearance_mode_selector {

QList<SettingsMenuOptionOf<TarvoAppearanceMode>> options(InterfaceLanguage language)
{
    QList<SettingsMenuOptionOf<TarvoAppearanceMode>> offered;
    for (const TarvoAppearanceMode mode :
        { TarvoAppearanceMode::dark, TarvoAppearanceMode::light, TarvoAppearanceMode::creative })
        offered.append({ TarvoPalette::folded(mode), title(mode, language) });
    return offered;
}

TarvoAppearanceMode selection(const AppState& state)
{
    return TarvoPalette::folded(state.settingsModel().value().appearanceMode);
}

void select(AppState& state, TarvoAppearanceMode mode)
{
    AppSettings settings = state.settingsModel().value();
    settings.appearanceMode = TarvoPalette::folded(mode);
    state.writeSettings(settings);
}

} // namespace appearance_mode_selector

SettingsPageModel::SettingsPageModel(AppState& state)
    : m_state(state)
{
}

InterfaceLanguage SettingsPageModel::language() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

QString SettingsPageModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(language()).text(chinese, english);
}

QString SettingsPageModel::shareAppContextTitle(InterfaceLanguage language)
{
    return fixed_texts::text(QStringLiteral("settings.shareAppContext"), language);
}

QList<SettingsMenuOptionOf<ExpressionInputLanguage>> SettingsPageModel::inputLanguageOptions() const
{
    QList<SettingsMenuOptionOf<ExpressionInputLanguage>> options;
    for (const ExpressionInputLanguage spoken : allCases<ExpressionInputLanguage>())
        options.append({ spoken, title(spoken, language()) });
    return options;
}

QList<SettingsMenuOptionOf<InterfaceLanguage>> SettingsPageModel::interfaceLanguageOptions()
{
    QList<SettingsMenuOptionOf<InterfaceLanguage>> options;
    for (const InterfaceLanguage shown : allCases<InterfaceLanguage>())
        options.append({ shown, fixed_texts::text(QStringLiteral("interfaceLanguage.ownName"), shown) });
    return options;
}

ExpressionInputPreferences SettingsPageModel::inputPreferences() const
{
    return m_state.userData().workspace().inputPreferences;
}

void SettingsPageModel::storeInputPreferences(const ExpressionInputPreferences& preferences)
{
    // One assignment of the whole workspace: its observer normalizes, saves and re-registers.
    ExpressionWorkspace workspace = m_state.userData().workspace();
    workspace.inputPreferences = preferences;
    m_state.userData().setWorkspace(workspace);
}

void SettingsPageModel::setMultilingualInputEnabled(bool enabled)
{
    ExpressionInputPreferences preferences = inputPreferences();
    preferences.multilingualInputEnabled = enabled;
    storeInputPreferences(preferences);
}

void SettingsPageModel::setContextSharingEnabled(bool enabled)
{
    ExpressionInputPreferences preferences = inputPreferences();
    preferences.contextSharingEnabled = enabled;
    storeInputPreferences(preferences);
}

void SettingsPageModel::setInputLanguage(ExpressionInputLanguage spoken)
{
    ExpressionInputPreferences preferences = inputPreferences();
    preferences.inputLanguage = spoken;
    storeInputPreferences(preferences);
}

void SettingsPageModel::setInterfaceLanguage(InterfaceLanguage shown)
{
    AppSettings settings = m_state.settingsModel().value();
    settings.interfaceLanguage = shown;
    m_state.writeSettings(settings);
}

bool SettingsPageModel::microphoneGranted() const
{
    return m_state.userData().permissions().microphone;
}

bool SettingsPageModel::accessibilityGranted() const
{
    return m_state.userData().permissions().accessibility;
}

void SettingsPageModel::authorizeMicrophone()
{
    m_state.setMicrophonePermission(true);
}

void SettingsPageModel::authorizeAccessibility()
{
    m_state.setAccessibilityPermission(true);
}

std::optional<SettingsPageModel::ShortcutFailureNotice> SettingsPageModel::shortcutFailureNotice() const
{
    const HotkeyRegistrar* registrar = m_state.hotkeyRegistrar();
    if (!registrar || registrar->hotkeyRegistrationIssues().isEmpty())
        return std::nullopt;
    const QList<HotkeyRegistrationIssue>& issues = registrar->hotkeyRegistrationIssues();
    const VenkalCopy copy(language());
    ShortcutFailureNotice notice;
    notice.headline = copy.counted(QStringLiteral("shortcutsNotActive"), int(issues.size()));
    const ExpressionWorkspace& workspace = m_state.userData().workspace();
    for (qsizetype i = 0; i < issues.size() && i < listedShortcutFailures; ++i) {
        const HotkeyRegistrationIssue& issue = issues.at(i);
        // Named in the language shown now, not the one of the registration pass.
        const QString owner = shortcut_owner_names::ofScope(issue.scope, workspace, language()).value_or(issue.ownerName);
        notice.lines.append(QStringLiteral("\u2022 ") + owner + QStringLiteral(" \u00B7 ") + issue.hotkey.displayString());
    }
    if (issues.size() > listedShortcutFailures) {
        notice.lines.append(copy.counted(QStringLiteral("shortcutsMoreNotActive"), int(issues.size() - listedShortcutFailures)));
    }
    notice.guidance = hotkeyRegistrationFailureGuidance(issues.first().failure, language());
    return notice;
}

}  // namespace venkal
