#include "connectors/configuration/voice_workflow_connector_settings_merge.h"

#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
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
