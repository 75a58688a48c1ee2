#pragma once

#include "connector-settings/view/mcp_settings_view_model.h"

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace venkal {

class MCPSettingsAppCardWidget;
class MCPSettingsConnectorEditorWidget;
class MCPSettingsViewModel;

// The connection settings view in its form-section and embedded presentations: the app
// connection grid with its summary, the provider editor, the setup hint (form section), the
// connector actions, the learned intent preferences and the status line. A recovery focus
// leaves only the editor. Shown, it starts the model; hidden, it ends the model's registration.
class MCPSettingsViewWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MCPSettingsViewWidget(MCPSettingsViewModel& model, QWidget* parent = nullptr);
    ~MCPSettingsViewWidget() override;

    MCPSettingsViewModel& model() const { return m_model; }
    MCPSettingsConnectorEditorWidget* editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void layOutCards();
    // Each fills its block anew, still hidden; true when the block has something to show.
    bool rebuildActions();
    bool rebuildPreferences();
    bool rebuildStatus();

    MCPSettingsViewModel& m_model;
    // A model that went first (its owner ended before this view) is not told of the end.
    QPointer<MCPSettingsViewModel> m_modelAlive;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_summary = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<MCPSettingsAppCardWidget*> m_cards;
    int m_gridColumns = 0;
    // The cards the grid holds now, in order.
    QList<MCPSettingsAppCardWidget*> m_gridCards;
    MCPSettingsConnectorEditorWidget* m_editor = nullptr;
    QLabel* m_hint = nullptr;
    QPointer<QWidget> m_actions;
    QPointer<QWidget> m_preferences;
    QPointer<QWidget> m_status;
    QWidget* m_actionsHost = nullptr;
    QWidget* m_preferencesHost = nullptr;
    QWidget* m_statusHost = nullptr;
    bool m_appeared = false;
};

} // namespace venkal
