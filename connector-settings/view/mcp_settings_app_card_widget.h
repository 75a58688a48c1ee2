#pragma once

#include "connector-settings/view/mcp_settings_connector_preset.h"

#include <QAbstractButton>

namespace venkal {

class MCPSettingsViewModel;

// One card of the app connection grid: the provider's logo, title and connection method, and
// its status badge (connected, paused, not connected), outlined in its status colour when
// selected. Painted from the model and the palette at paint time; a focus the keyboard gave it
// shows the kit's ring. Named by its title, described by its connection method.
class MCPSettingsAppCardWidget final : public QAbstractButton {
    Q_OBJECT
public:
    MCPSettingsAppCardWidget(MCPSettingsViewModel& model, MCPSettingsConnectorPreset preset, QWidget* parent = nullptr);

    MCPSettingsConnectorPreset preset() const { return m_preset; }
    // Reads the model again: what a screen reader names the card by, and the drawing.
    void refresh();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The card's status colour and its selected outline colour in the current palette.
    static QColor statusColor(bool isConnected, bool isEnabled, MCPSettingsConnectorPreset preset);
    static QColor selectedStrokeColor(const QColor& status, MCPSettingsConnectorPreset preset);
    // The preset's logo in `frame`: its icon, else its first letter on a tile; a custom server's
    // glyph tile.
    static void paintPresetLogo(QPainter& painter, const QRectF& frame, MCPSettingsConnectorPreset preset, const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MCPSettingsViewModel& m_model;
    const MCPSettingsConnectorPreset m_preset;
};

} // namespace venkal
