#pragma once

#include <QWidget>

namespace venkal {

class MCPSettingsViewModel;

// Flomo's transport panel at the top of its editor: the MCP / Webhook choice the editor works
// on, the saved connection of each transport with its status, which one is the default, and
// the button that makes the edited transport the default. Built from the model each time the
// editor lays itself out; colours are read from the palette.
class MCPSettingsFlomoTransportPanelWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MCPSettingsFlomoTransportPanelWidget(MCPSettingsViewModel& model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace venkal
