#include "connectors/configuration/voice_workflow_connector_settings_merge.h"

#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "platform/session/screen_environment.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "voice-workflows/voice_workflow_connector_identity.h"

#include <algorithm>
#include <array>

namespace venkal {

QString voiceWorkflowConnectorProductKey(const VoiceWorkflowConnectorConfig& connector)
{
    return voiceWorkflowConnectorProductKey(connector.kind, connector.effectiveDisplayName(),
        connector.connectedAppTransport.value_or(voiceWorkflowDefaultConnectedAppTransport(connector.kind)));
}

bool voiceWorkflowConnectorKeepsSecret(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
    case VoiceWorkflowConnectorKind::todoistAPI:
    case VoiceWorkflowConnectorKind::notionAPI:
    case VoiceWorkflowConnectorKind::gmailAPI:
    case VoiceWorkflowConnectorKind::googleCalendarAPI:
    case VoiceWorkflowConnectorKind::remoteMCP:
        return true;
    case VoiceWorkflowConnectorKind::obsidianVault:
    case VoiceWorkflowConnectorKind::appleMail:
    case VoiceWorkflowConnectorKind::appleNotes:
    case VoiceWorkflowConnectorKind::appleReminders:
    case VoiceWorkflowConnectorKind::appleCalendar:
    case VoiceWorkflowConnectorKind::thingsURLScheme:
        return false;
    }
    return false;
}

void sortVoiceWorkflowConnectors(QList<VoiceWorkflowConnectorConfig>& connectors)
{
    std::stable_sort(connectors.begin(), connectors.end(),
        [](const VoiceWorkflowConnectorConfig& first, const VoiceWorkflowConnectorConfig& second) {
            if (first.createdAt != second.createdAt)
                return first.createdAt < second.createdAt;
            return QString::localeAwareCompare(
                       first.effectiveDisplayName().toCaseFolded(), second.effectiveDisplayName().toCaseFolded())
                < 0;
        });
}

VoiceWorkflowConnectorSettingsMerge VoiceWorkflowConnectorSettingsMerge::of(const QList<VoiceWorkflowConnectorConfig>& saved,
    const QList<VoiceWorkflowConnectorSettingsMutation>& mutations, const QSet<QUuid>& deletedConnectorIDs, bool replacesProducts)
{
    VoiceWorkflowConnectorSettingsMerge merge;
    merge.removed = deletedConnectorIDs;
    merge.connectors = saved;
    merge.connectors.removeIf(
        [&](const VoiceWorkflowConnectorConfig& connector) { return deletedConnectorIDs.contains(connector.id); });
    for (const VoiceWorkflowConnectorSettingsMutation& mutation : mutations) {
        const VoiceWorkflowConnectorConfig& changed = mutation.connector;
        const QString key = voiceWorkflowConnectorProductKey(changed);
        merge.connectors.removeIf([&](const VoiceWorkflowConnectorConfig& connector) {
            if (connector.id == changed.id)
                return true;
            const bool sameProduct = replacesProducts && connector.kind == changed.kind
                && voiceWorkflowConnectorProductKey(connector) == key;
            if (sameProduct)
                merge.removed.insert(connector.id);
            return sameProduct;
        });
        merge.connectors.append(changed);
    }
    sortVoiceWorkflowConnectors(merge.connectors);
    return merge;
}

QString voiceWorkflowConnectorStatusLabel(InterfaceLanguage language)
{
    static const std::array<const char*, 8> row { "Vozudi Ridi", "Comandos de voz", "Sprachbefehle", "Commande vocale",
        "Comandos de voz", "语音指令", "音声コマンド", "음성 명령" };
    return interface_language::textInRow(language, row);
}

QString voiceWorkflowConnectorUnconfirmedSecretMessage(
    InterfaceLanguage language, const QStringList& connectorNames, bool afterFailedSave)
{
    QStringList quoted;
    for (const QString& name : connectorNames)
        quoted.append(QStringLiteral("\u201C%1\u201D").arg(name));
    const QStringList values { quoted.join(QStringLiteral(", ")) };
    const VenkalCopy copy(language);
    if (afterFailedSave)
        return copy.templateText(QStringLiteral("设置未保存：钥匙环在保存中途失败，{0} 原来的密钥未能恢复。请检查这个连接，重新输入密钥并保存。"),
            QStringLiteral("Settings not saved: the keyring failed mid-save and the former secret of {0} could not be put back. "
                           "Check this connection: enter its secret again and save."),
            values);
    return copy.templateText(QStringLiteral("{0} 的钥匙环里可能是一个从未保存过的密钥：之前一次失败的保存未能恢复原来的密钥。请重新输入密钥并保存。"),
        QStringLiteral("{0} may hold a secret that was never saved: an earlier save could not put the former one back. "
                       "Enter its secret again and save."),
        values);
}

void publishVoiceWorkflowConnectors(AppState& state, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    state.panels().setVoiceWorkflowConnectors(connectors);
    if (auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(state.services().voiceWorkflows.get()))
        workflows->connectorStore().save(connectors);
    else
        VoiceWorkflowConnectorStore(state.standardDefaults(), QStringLiteral("global")).save(connectors);
}

std::shared_ptr<VoiceWorkflowCredentialStore> voiceWorkflowConnectorCredentials(
    HubServices& services, const std::shared_ptr<SecretStore>& secrets)
{
    if (auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(services.voiceWorkflows.get()))
        return workflows->credentialStore();
    return std::make_shared<VoiceWorkflowCredentialStore>(secrets);
}

std::shared_ptr<VenkalHUDScreenContext> voiceWorkflowConnectorPanelPlacement(HubServices& services, ScreenEnvironment* screens,
    const std::optional<VozudiRidiConnectionRecoveryRequest>& recoveryRequest)
{
    std::shared_ptr<VenkalHUDScreenContext> placement;
    if (recoveryRequest && services.voiceCommandPreview)
        placement = services.voiceCommandPreview->connectionRecoveryPlacement(*recoveryRequest);
    if (!placement)
        placement = VenkalHUDScreenContext::pinned(screens ? screens : ScreenEnvironment::system());
    return placement;
}

} // namespace venkal
