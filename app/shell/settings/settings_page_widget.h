#pragma once

#include <QWidget>

#include <memory>

namespace venkal {

class PermissionActionRowWidget;
class SettingsControlRowWidget;
class SettingsItemCardWidget;
class SettingsMenuSelectorWidget;
class SettingsPageModel;
class SettingsProfileCardWidget;
class SettingsSectionWidget;
class TarvoRootViewModel;
class TrackedTextLabel;
class VenkalSwitchWidget;

// The Settings page (the page `input` of the main window): the title, the profile card, the
// input settings, the permission rows and the system preferences with the shortcut-failure
// notice. Built once per root view; every notice of the hub then updates the controls in
// place, so an open menu and the keyboard focus survive changes that do not concern them.
class SettingsPageWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int sectionSpacing = 30;

    explicit SettingsPageWidget(TarvoRootViewModel& root, QWidget* parent = nullptr);
    ~SettingsPageWidget() override;

    // Reads the hub again and updates every text and control.
    void refresh();

    SettingsPageModel& model() const { return *m_model; }
    TrackedTextLabel* title() const { return m_title; }
    SettingsProfileCardWidget* profileCard() const { return m_profileCard; }
    VenkalSwitchWidget* multilingualSwitch() const { return m_multilingual; }
    VenkalSwitchWidget* contextSharingSwitch() const { return m_contextSharing; }
    SettingsMenuSelectorWidget* inputLanguageMenu() const { return m_inputLanguage; }
    SettingsMenuSelectorWidget* interfaceLanguageMenu() const { return m_interfaceLanguage; }
    SettingsMenuSelectorWidget* themeMenu() const { return m_theme; }
    PermissionActionRowWidget* microphoneRow() const { return m_microphone; }
    PermissionActionRowWidget* accessibilityRow() const { return m_accessibility; }
    SettingsItemCardWidget* shortcutNotice() const { return m_notice; }

private:
    void buildShortcutNotice();
    void refreshShortcutNotice();

    std::unique_ptr<SettingsPageModel> m_model;
    TarvoRootViewModel& m_root;
    TrackedTextLabel* m_title;
    SettingsProfileCardWidget* m_profileCard;
    SettingsSectionWidget* m_inputSection;
    SettingsSectionWidget* m_permissionSection;
    SettingsSectionWidget* m_systemSection;
    SettingsControlRowWidget* m_multilingualRow;
    SettingsControlRowWidget* m_contextSharingRow;
    SettingsControlRowWidget* m_inputLanguageRow;
    SettingsControlRowWidget* m_interfaceLanguageRow;
    SettingsControlRowWidget* m_themeRow;
    VenkalSwitchWidget* m_multilingual;
    VenkalSwitchWidget* m_contextSharing;
    SettingsMenuSelectorWidget* m_inputLanguage;
    SettingsMenuSelectorWidget* m_interfaceLanguage;
    SettingsMenuSelectorWidget* m_theme;
    PermissionActionRowWidget* m_microphone;
    PermissionActionRowWidget* m_accessibility;
    SettingsItemCardWidget* m_notice = nullptr;
    TrackedTextLabel* m_noticeHeadline = nullptr;
    QWidget* m_noticeLines = nullptr;
    TrackedTextLabel* m_noticeGuidance = nullptr;
};

}  // namespace venkal
