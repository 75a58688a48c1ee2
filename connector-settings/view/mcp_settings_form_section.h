#pragma once

#include "app/shell/root/tarvo_sheet_factories.h"

#include <QWidget>

#include <memory>

namespace venkal {

class AppState;
class MCPSettingsConnectorOperations;
class MCPSettingsViewModel;
class MCPSettingsViewWidget;
class SettingsSectionWidget;

// The connection settings as a section of the Settings page ("Connected Apps & MCP", headed and
// carded as the page's other sections): the grid
// of the ten connectable apps, the provider editor with its smart paste and MCP servers import,
// and the connector actions, each of which goes to the hub at once ("Save Connector", "Update
// Connector"): there is no shared Save on that page. GUI thread.
class MCPSettingsFormSectionWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MCPSettingsFormSectionWidget(AppState& state, QWidget* parent = nullptr);
    ~MCPSettingsFormSectionWidget() override;

    MCPSettingsViewModel& model() const { return *m_model; }
    MCPSettingsViewWidget* view() const { return m_view; }
    SettingsSectionWidget* section() const { return m_section; }

private:
    std::unique_ptr<MCPSettingsConnectorOperations> m_operations;
    MCPSettingsViewModel* m_model = nullptr;
    MCPSettingsViewWidget* m_view = nullptr;
    SettingsSectionWidget* m_section = nullptr;
};

namespace mcp_settings_form_section {

// The maker the program hands the main window for the Settings page's connections section.
TarvoSheetFactories::PageMaker maker();

} // namespace mcp_settings_form_section

} // namespace venkal
