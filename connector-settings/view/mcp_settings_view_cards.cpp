// The settings view's app connection grid: what each card shows and what its press does.

#include "connector-settings/view/mcp_settings_view_model.h"

#include "app/localization/interface_language.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"

#include <array>

namespace venkal {

namespace {

constexpr std::array<const char*, 8> mcpSettingsConnectedCountRow { "%1 connected", "%1 conectadas", "%1 verbunden",
    "%1 connectées", "%1 conectadas", "%1 个已连接", "%1 件接続済み", "%1개 연결됨" };

} // namespace

MCPSettingsViewModel::AppCard MCPSettingsViewModel::appCard(Preset preset) const
{
    if (preset == Preset::flomo) {
        const FlomoAppConnectionPresentation flomo(m_operations.connectors());
        return AppCard { flomo.isConnected, flomo.isEnabled };
    }
    const std::optional<VoiceWorkflowConnectorConfig> shown = connector(preset);
    return AppCard { shown.has_value(), shown && shown->isEnabled };
}

QString MCPSettingsViewModel::connectionSummaryText() const
{
    int connected = 0;
    for (Preset preset : mcp_settings_preset::allCases())
        connected += appCard(preset).isConnected ? 1 : 0;
    return interface_language::textInRow(language(), mcpSettingsConnectedCountRow).arg(connected);
}

QCoro::Task<void> MCPSettingsViewModel::selectAppCard(Preset preset)
{
    if (!offersPreset(preset))
        co_return;
    if (preset == Preset::flomo) {
        std::optional<ConnectedAppTransportKind> transport = m_operations.preferredFlomoTransport();
        if (!transport) {
            transport = ConnectedAppTransportKind::mcp;
            for (const VoiceWorkflowConnectorConfig& saved : m_operations.connectors()) {
                if (saved.kind == VoiceWorkflowConnectorKind::flomoMCP && saved.isEnabled) {
                    transport = saved.connectedAppTransport.value_or(ConnectedAppTransportKind::mcp);
                    break;
                }
            }
        }
        m_state.selectedFlomoTransport = *transport;
    }
    auto applying = applyPreset(preset, true);
    co_await std::move(applying);
}

void MCPSettingsViewModel::externalSettingsOpened()
{
    if (m_inputs.didOpenExternalSettings)
        m_inputs.didOpenExternalSettings();
}

} // namespace venkal
