// The application state's removal and switching of one saved connector.

#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/errors/caught_error.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "connectors/configuration/voice_workflow_connector_persist_queue.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "platform/session/screen_environment.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QPointer>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

bool isGoogleConnectorKind(VoiceWorkflowConnectorKind kind)
{
    return kind == VoiceWorkflowConnectorKind::gmailAPI || kind == VoiceWorkflowConnectorKind::googleCalendarAPI;
}

void forgetRemoteServer(MCPClientManager& manager, const QUuid& id)
{
    if (const std::shared_ptr<RemoteMCPRuntimeStore>& runtime = manager.remoteRuntimeStore()) {
        runtime->invalidateToolCatalog(id);
        runtime->removeSession(id);
    }
}

} // namespace

QCoro::Task<void> AppState::deleteVoiceWorkflowConnector(QUuid id)
{
    QPointer<AppState> self(this);
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = VenkalHUDScreenContext::pinned(m_environment.screens ? m_environment.screens : ScreenEnvironment::system());
    if (!m_connectorPersistQueue)
        m_connectorPersistQueue = std::make_shared<VoiceWorkflowConnectorPersistQueue>();
    const std::shared_ptr<VoiceWorkflowConnectorPersistQueue> queue = m_connectorPersistQueue;
    VoiceWorkflowConnectorPersistQueue::Turn turn = co_await queue->turn();
    if (!self)
        co_return;
    QList<VoiceWorkflowConnectorConfig> connectors = panels().voiceWorkflowConnectors();
    const auto found = std::find_if(connectors.begin(), connectors.end(), [&id](const VoiceWorkflowConnectorConfig& c) { return c.id == id; });
    if (found == connectors.end())
        co_return;
    const VoiceWorkflowConnectorConfig removed = *found;
    connectors.removeIf([&id](const VoiceWorkflowConnectorConfig& connector) { return connector.id == id; });

    // The list first, then the secret: a stop in between leaves an unused item, never a saved
    // connector without its secret.
    publishVoiceWorkflowConnectors(*this, connectors);
    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(m_services.voiceWorkflows.get());
    if (removed.kind == VoiceWorkflowConnectorKind::remoteMCP)
        forgetRemoteServer(mcpClientManager(), id);
    if (isGoogleConnectorKind(removed.kind)
        && std::none_of(connectors.begin(), connectors.end(),
            [](const VoiceWorkflowConnectorConfig& connector) { return isGoogleConnectorKind(connector.kind); })) {
        if (const std::shared_ptr<GoogleWorkspaceConnectionService> google = GoogleWorkspaceConnectionService::shared())
            google->signOut();
    }

    const InterfaceLanguage language = settingsModel().value().interfaceLanguage;
    const VenkalCopy copy(language);
    const QString label = voiceWorkflowConnectorStatusLabel(language);
    std::optional<VoiceWorkflowCredentialError> failure;
    if (voiceWorkflowConnectorKeepsSecret(removed.kind)) {
        const std::shared_ptr<VoiceWorkflowCredentialStore> credentials
            = workflows ? workflows->credentialStore() : std::make_shared<VoiceWorkflowCredentialStore>(m_environment.secrets);
        auto removing = credentials->deleteSecret(id);
        const VoiceWorkflowCredentialStore::WriteResult deleted = co_await std::move(removing);
        if (!self)
            co_return;
        if (!deleted)
            failure = deleted.error();
    }
    if (failure) {
        // The connector is gone either way; the user learns that its secret stayed behind.
        const CaughtError error(*failure);
        setVoiceWorkflowStatusMessage(localizedErrorMessage(error));
        presentErrorHUD(copy.text(QStringLiteral("连接凭证删除失败"), QStringLiteral("Credential delete failed")),
            voiceWorkflowStatusMessage(), QStringLiteral("voice_workflow_connector"), error, {}, placement);
        co_return;
    }
    setVoiceWorkflowStatusMessage(copy.templateText(QStringLiteral("{0} 连接已删除。"), QStringLiteral("{0} connector deleted."), { label }));
}

void AppState::setVoiceWorkflowConnectorEnabled(QUuid id, bool isEnabled)
{
    QList<VoiceWorkflowConnectorConfig> connectors = panels().voiceWorkflowConnectors();
    const auto found = std::find_if(connectors.begin(), connectors.end(), [&id](const VoiceWorkflowConnectorConfig& c) { return c.id == id; });
    if (found == connectors.end())
        return;
    found->isEnabled = isEnabled;
    if (!isEnabled) {
        found->autoDispatchPersonalCapture = false;
        if (found->kind == VoiceWorkflowConnectorKind::remoteMCP)
            forgetRemoteServer(mcpClientManager(), id);
    }
    found->updatedAt = m_environment.now();
    publishVoiceWorkflowConnectors(*this, connectors);
    const InterfaceLanguage language = settingsModel().value().interfaceLanguage;
    const VenkalCopy copy(language);
    const QString label = voiceWorkflowConnectorStatusLabel(language);
    setVoiceWorkflowStatusMessage(isEnabled
            ? copy.templateText(QStringLiteral("{0} 连接已启用。"), QStringLiteral("{0} connector enabled."), { label })
            : copy.templateText(QStringLiteral("{0} 连接已停用。"), QStringLiteral("{0} connector disabled."), { label }));
}

} // namespace venkal
