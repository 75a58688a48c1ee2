#include "app/localization/interface_language.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connectors/executor/connected_app_receipt_classifier.h"

#include <array>

namespace venkal {

namespace {

// Rows in the languages' order (English, Spanish, German, French, Portuguese, Chinese, Japanese,
// Korean).
using FlomoPanelTextRow = std::array<const char*, 8>;

constexpr FlomoPanelTextRow flomoMethodRow { "Connection method", "Método de conexión", "Verbindungsmethode", "Mode de connexion",
    "Método de conexão", "连接方式", "接続方法", "연결 방식" };
constexpr FlomoPanelTextRow flomoNotConnectedRow { "Not connected", "Sin conexión", "Nicht verbunden", "Non connecté", "Não ligado",
    "未连接", "未接続", "연결 안 됨" };
constexpr FlomoPanelTextRow flomoOffRow { "Off", "Desactivado", "Aus", "Désactivé", "Desativado", "已停用", "オフ", "꺼짐" };
constexpr FlomoPanelTextRow flomoReconnectRow { "Reconnect", "Reconectar", "Neu verbinden", "Reconnecter", "Reconectar", "需重连",
    "再接続", "다시 연결" };
constexpr FlomoPanelTextRow flomoConnectedRow { "Connected", "Conectado", "Verbunden", "Connecté", "Ligado", "已连接", "接続済み",
    "연결됨" };
constexpr FlomoPanelTextRow flomoDefaultRow { "Default", "Predeterminado", "Standard", "Par défaut", "Padrão", "默认", "デフォルト",
    "기본값" };
constexpr FlomoPanelTextRow flomoUseDefaultRow { "Use by default", "Usar por defecto", "Als Standard verwenden", "Utiliser par défaut",
    "Usar como padrão", "设为默认", "デフォルトに設定", "기본값으로 사용" };
constexpr FlomoPanelTextRow flomoWebhookDetailRow { "Submission cannot be verified by readback.",
    "El envío no se puede verificar por lectura.", "Die Übermittlung kann nicht zurückgelesen werden.",
    "L’envoi ne peut pas être vérifié par relecture.", "O envio não pode ser verificado por releitura.", "提交成功后无法回读验证。",
    "送信後の読み戻し確認はできません。", "제출 후 다시 읽어 확인할 수 없습니다." };
constexpr FlomoPanelTextRow flomoReadbackDetailRow { "Creation is verified by readback.", "La creación se verifica mediante lectura.",
    "Die Erstellung wird durch Rücklesen geprüft.", "La création est vérifiée par relecture.", "A criação é verificada por releitura.",
    "创建后会回读验证。", "作成後に読み戻して確認します。", "생성 후 다시 읽어 확인합니다." };
constexpr FlomoPanelTextRow flomoTokenPlaceholderRow { "Paste Flomo MCP token", "Pega el token MCP de Flomo", "Flomo MCP-Token einfügen",
    "Collez le token MCP Flomo", "Cole o token MCP do Flomo", "粘贴 Flomo MCP 令牌", "Flomo MCP トークンを貼り付け",
    "Flomo MCP 토큰 붙여넣기" };

constexpr std::array<ConnectedAppTransportKind, 5> flomoDefaultCandidates { ConnectedAppTransportKind::nativeAPI,
    ConnectedAppTransportKind::localFile, ConnectedAppTransportKind::webhook, ConnectedAppTransportKind::oauthAPI,
    ConnectedAppTransportKind::mcp };

} // namespace

std::optional<VoiceWorkflowConnectorConfig> MCPSettingsViewModel::flomoConnector(ConnectedAppTransportKind transport) const
{
    for (const VoiceWorkflowConnectorConfig& connector : m_operations.connectors()) {
        if (connector.kind == VoiceWorkflowConnectorKind::flomoMCP
            && connector.connectedAppTransport.value_or(ConnectedAppTransportKind::mcp) == transport)
            return connector;
    }
    return std::nullopt;
}

bool MCPSettingsViewModel::flomoConnectionIsUsable(const std::optional<VoiceWorkflowConnectorConfig>& connection)
{
    return connection && connection->isEnabled && !connection->validationError;
}

std::optional<ConnectedAppTransportKind> MCPSettingsViewModel::effectiveFlomoDefaultTransport() const
{
    QSet<ConnectedAppTransportKind> available;
    for (ConnectedAppTransportKind transport : flomoDefaultCandidates) {
        if (flomoConnectionIsUsable(flomoConnector(transport)))
            available.insert(transport);
    }
    return ConnectedAppTransportSelectionPolicy::resolve(m_operations.preferredFlomoTransport(), available);
}

QString MCPSettingsViewModel::flomoConnectionStatus(const std::optional<VoiceWorkflowConnectorConfig>& connection) const
{
    const FlomoPanelTextRow& row = !connection ? flomoNotConnectedRow
        : !connection->isEnabled               ? flomoOffRow
        : connection->validationError          ? flomoReconnectRow
                                               : flomoConnectedRow;
    return interface_language::textInRow(language(), row);
}

QString MCPSettingsViewModel::flomoConnectionMethodLabel() const { return interface_language::textInRow(language(), flomoMethodRow); }

QString MCPSettingsViewModel::flomoTransportDetail() const
{
    return interface_language::textInRow(language(),
        m_state.selectedFlomoTransport == ConnectedAppTransportKind::webhook ? flomoWebhookDetailRow : flomoReadbackDetailRow);
}

QString MCPSettingsViewModel::flomoDefaultLabel() const { return interface_language::textInRow(language(), flomoDefaultRow); }

QString MCPSettingsViewModel::flomoUseDefaultLabel() const { return interface_language::textInRow(language(), flomoUseDefaultRow); }

QString MCPSettingsViewModel::flomoCredentialLabel() const
{
    if (m_state.selectedPreset != Preset::flomo)
        return mcp_settings_preset::endpointLabel(m_state.selectedPreset, language());
    return m_state.selectedFlomoTransport == ConnectedAppTransportKind::webhook ? QStringLiteral("Webhook URL") : QStringLiteral("MCP Token");
}

QString MCPSettingsViewModel::flomoCredentialPlaceholder() const
{
    if (m_state.selectedPreset != Preset::flomo)
        return mcp_settings_preset::endpointPlaceholder(m_state.selectedPreset, language());
    if (m_state.selectedFlomoTransport != ConnectedAppTransportKind::webhook)
        return interface_language::textInRow(language(), flomoTokenPlaceholderRow);
    // The example address starts at the same web service the setup page opens.
    const QUrl origin = mcp_settings_preset::setupURL(Preset::flomo).value_or(QUrl()).adjusted(
        QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return origin.toString() + QStringLiteral("/iwh/…");
}

bool MCPSettingsViewModel::flomoTransportPickerLocked() const
{
    if (m_inputs.recoveryFocus && m_inputs.recoveryFocus->connectorID)
        return true;
    return presentation() == Presentation::studio && (studioHasChanges() || m_state.isSaving || m_state.isTestingConnector);
}

bool MCPSettingsViewModel::flomoUseDefaultDisabled() const { return presentation() == Presentation::studio && studioHasChanges(); }

void MCPSettingsViewModel::useSelectedFlomoTransportByDefault()
{
    m_operations.setPreferredFlomoTransport(m_state.selectedFlomoTransport);
    stateChanged();
}

} // namespace venkal
