#pragma once

#include "connector-settings/view/mcp_settings_connector_preset.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace venkal {

class MCPSettingsStudioOperations;
class MCPSettingsViewModel;
class VenkalChoiceDialogWidget;

// The connection studio: the apps column (search, category menu, one row per listed app with
// its health word) beside the editor pane of the selected app (its header and status word, the
// connector editor, the primary, test and disconnect buttons and the status line). Switching
// away from unsaved changes asks first (Save, Discard, Cancel); a disconnect asks first. While a
// save or a test runs the column, the editor and the other buttons are disabled. GUI thread.
class MCPSettingsStudioWidget final : public QWidget {
    Q_OBJECT
public:
    using Preset = MCPSettingsConnectorPreset;

    MCPSettingsStudioWidget(MCPSettingsViewModel& view, MCPSettingsStudioOperations& studio, QWidget* parent = nullptr);

    // What the layout's rules give, for the buttons and the words.
    QString healthWord(Preset preset) const;
    bool primaryEnabled() const;
    bool testEnabled() const;
    // A click on an app's row: nothing for the selected one, a switch without unsaved changes,
    // else the unsaved-changes question.
    void selectPreset(Preset preset);

private:
    void sync();
    void rebuildRows();
    void askToSwitch();
    void askToDisconnect();
    void closeDialog();

    MCPSettingsViewModel& m_view;
    MCPSettingsStudioOperations& m_studio;
    QWidget* m_column = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_category = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QPushButton*> m_rowButtons;
    QLabel* m_noResults = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_method = nullptr;
    QLabel* m_statusWord = nullptr;
    QWidget* m_editor = nullptr;
    QPushButton* m_primary = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_disconnect = nullptr;
    QLabel* m_status = nullptr;
    QPointer<VenkalChoiceDialogWidget> m_dialog;
    QList<Preset> m_listed;
};

} // namespace venkal
