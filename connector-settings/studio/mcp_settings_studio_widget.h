#pragma once

#include "connector-settings/view/mcp_settings_connector_preset.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace venkal {

class MCPSettingsStudioOperations;
class MCPSettingsViewModel;
class StudioIntentPreferencesOperations;
class StudioAppRowButton;
class StudioIntentPreferencesWidget;
class VenkalButtonWidget;
class VenkalChoiceDialogWidget;
class VenkalMenuChromeWidget;

// The connection studio: the section picker (Apps, Intent Preferences) over either the apps card
// or the intent preferences. The apps card: the apps column (search, category menu, one row per listed app with
// its health word) beside the editor pane of the selected app (its header and status word, the
// connector editor, the primary, test and disconnect buttons and the status line). Switching
// away from unsaved changes asks first (Save, Discard, Cancel); a disconnect asks first. While a
// save or a test runs the picker, the column, the editor and the other buttons are disabled.
// The apps card stays alive under the preferences, which are made each time their segment is
// shown (none without `preferences`) and tell the save coordinator while a choice is saved.
// GUI thread.
class MCPSettingsStudioWidget final : public QWidget {
    Q_OBJECT
public:
    using Preset = MCPSettingsConnectorPreset;

    MCPSettingsStudioWidget(MCPSettingsViewModel& view, MCPSettingsStudioOperations& studio,
        StudioIntentPreferencesOperations* preferences = nullptr, QWidget* parent = nullptr);

    // The segment: the apps or the intent preferences.
    void showPreferences(bool shown);
    StudioIntentPreferencesWidget* preferences() const;

    // What the layout's rules give, for the buttons and the words.
    QString healthWord(Preset preset) const;
    bool primaryEnabled() const;
    bool testEnabled() const;
    // A click on an app's row: nothing for the selected one, a switch without unsaved changes,
    // else the unsaved-changes question.
    void selectPreset(Preset preset);

protected:
    // Coming back to the window (after unlocking the keyring elsewhere, say) asks the keyring
    // again for a stored secret it would not give before: the window is watched once shown.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    // The appearance's colours on what the card's children inherit (the connector form's
    // fields and words) and on the secondary words; the buttons' chrome read again.
    void applyAppearanceColours();
    void rebuildRows();
    void askToSwitch();
    void askToDisconnect();
    void closeDialog();
    void rebuildPicker();

    MCPSettingsViewModel& m_view;
    MCPSettingsStudioOperations& m_studio;
    StudioIntentPreferencesOperations* m_preferenceOperations = nullptr;
    QVBoxLayout* m_pickerSlot = nullptr;
    QPointer<QWidget> m_picker;
    std::optional<bool> m_pickerShows;
    bool m_pickerEnabled = true;
    QWidget* m_apps = nullptr;
    QPointer<StudioIntentPreferencesWidget> m_preferences;
    QWidget* m_column = nullptr;
    QLineEdit* m_search = nullptr;
    VenkalMenuChromeWidget* m_category = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<StudioAppRowButton*> m_rowButtons;
    QLabel* m_noResults = nullptr;
    QWidget* m_logo = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_method = nullptr;
    QLabel* m_statusWord = nullptr;
    QWidget* m_editor = nullptr;
    VenkalButtonWidget* m_primary = nullptr;
    VenkalButtonWidget* m_test = nullptr;
    VenkalButtonWidget* m_disconnect = nullptr;
    QLabel* m_status = nullptr;
    QPointer<VenkalChoiceDialogWidget> m_dialog;
    QList<Preset> m_listed;
};

} // namespace venkal
