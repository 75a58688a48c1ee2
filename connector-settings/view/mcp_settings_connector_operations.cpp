#include "connector-settings/view/mcp_settings_connector_operations.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/settings/settings_model.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"

namespace venkal {

AppStateMCPSettingsConnectorOperations::AppStateMCPSettingsConnectorOperations(
    AppState& state, std::shared_ptr<VoiceWorkflowCredentialStore> credentials)
    : m_state(state)
    , m_credentials(credentials ? std::move(credentials) : voiceWorkflowConnectorCredentials(state.services(), {}))
{
}

QList<VoiceWorkflowConnectorConfig> AppStateMCPSettingsConnectorOperations::connectors() const
{
    return m_state.panels().voiceWorkflowConnectors();
}

QList<MCPIntentPreference> AppStateMCPSettingsConnectorOperations::intentPreferences() const
{
    return m_state.panels().voiceWorkflowIntentPreferences();
}

void AppStateMCPSettingsConnectorOperations::clearPreference(VoiceWorkflowIntentCategory category)
{
    m_state.clearVoiceWorkflowPreference(category);
}

InterfaceLanguage AppStateMCPSettingsConnectorOperations::interfaceLanguage() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

QString AppStateMCPSettingsConnectorOperations::statusMessage() const { return m_state.voiceWorkflowStatusMessage(); }

void AppStateMCPSettingsConnectorOperations::setStatusMessage(const QString& message)
{
    m_state.setVoiceWorkflowStatusMessage(message);
}

std::optional<bool> AppStateMCPSettingsConnectorOperations::statusIsSuccess() const
{
    const std::optional<ToastKind> kind = m_state.voiceWorkflowStatusKind();
    if (!kind)
        return std::nullopt;
    return *kind == ToastKind::success;
}

std::optional<ConnectedAppTransportKind> AppStateMCPSettingsConnectorOperations::preferredFlomoTransport() const
{
    return m_state.preferredConnectedAppTransport(connectedAppID(VoiceWorkflowConnectorKind::flomoMCP));
}

void AppStateMCPSettingsConnectorOperations::setNotionInbox(const VoiceWorkflowNotionInbox& inbox, QUuid connectorID)
{
    m_state.setNotionInbox(inbox, connectorID);
}

void AppStateMCPSettingsConnectorOperations::setPreferredFlomoTransport(ConnectedAppTransportKind transport)
{
    m_state.setPreferredConnectedAppTransport(transport, connectedAppID(VoiceWorkflowConnectorKind::flomoMCP));
}

QCoro::Task<MCPSettingsConnectorOperations::SecretRead> MCPSettingsConnectorOperations::readStoredSecret(
    std::shared_ptr<VoiceWorkflowCredentialStore> credentials, QUuid connectorID)
{
    auto reading = credentials->readSecret(connectorID);
    const VoiceWorkflowCredentialStore::ReadResult read = co_await std::move(reading);
    if (!read)
        co_return SecretRead { std::nullopt, true };
    co_return SecretRead { *read, false };
}

QCoro::Task<MCPSettingsConnectorOperations::SecretRead> AppStateMCPSettingsConnectorOperations::readSecret(QUuid connectorID)
{
    return readStoredSecret(m_credentials, connectorID);
}

QCoro::Task<bool> AppStateMCPSettingsConnectorOperations::commitConnectorSettings(
    QList<VoiceWorkflowConnectorSettingsMutation> mutations, QSet<QUuid> deletedConnectorIDs,
    VoiceWorkflowConnectorSettingsMutationScope scope, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest,
    bool showsErrorHUD)
{
    return m_state.commitVoiceWorkflowConnectorSettings(
        std::move(mutations), std::move(deletedConnectorIDs), std::move(scope), std::move(recoveryRequest), showsErrorHUD);
}

bool AppStateMCPSettingsConnectorOperations::isRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const
{
    return m_state.isVozudiRidiConnectionRecoveryCurrent(request);
}

void AppStateMCPSettingsConnectorOperations::commitPreferenceSettings(
    bool resetAll, QList<VoiceWorkflowIntentCategory> clearedCategories)
{
    m_state.commitVoiceWorkflowPreferenceSettings(resetAll, std::move(clearedCategories));
}

void AppStateMCPSettingsConnectorOperations::resetPreferences() { m_state.resetVoiceWorkflowPreferences(); }

QCoro::Task<bool> AppStateMCPSettingsConnectorOperations::saveConnector(VoiceWorkflowConnectorKind kind, QString displayName,
    QString endpointOrWebhook, QString bearerToken, VoiceWorkflowTransport transport, bool autoDispatchPersonalCapture)
{
    return m_state.saveVoiceWorkflowConnector(kind, std::move(displayName), std::move(endpointOrWebhook), std::move(bearerToken),
        transport, autoDispatchPersonalCapture);
}

QCoro::Task<bool> AppStateMCPSettingsConnectorOperations::testConnectorDraft(VoiceWorkflowConnectorConfig connector, QString secret,
    std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest)
{
    return m_state.testVoiceWorkflowConnectorDraft(std::move(connector), std::move(secret), std::move(recoveryRequest));
}

QCoro::Task<bool> AppStateMCPSettingsConnectorOperations::testConnector(QUuid id) { return m_state.testVoiceWorkflowConnector(id); }

QCoro::Task<void> AppStateMCPSettingsConnectorOperations::deleteConnector(QUuid id) { return m_state.deleteVoiceWorkflowConnector(id); }

void AppStateMCPSettingsConnectorOperations::setConnectorEnabled(QUuid id, bool isEnabled)
{
    m_state.setVoiceWorkflowConnectorEnabled(id, isEnabled);
}

QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> AppStateMCPSettingsConnectorOperations::loadNotionInboxCandidates(
    QUuid connectorID, CancellationToken cancellation)
{
    return m_state.loadNotionInboxCandidates(connectorID, std::move(cancellation));
}

QCoro::Task<std::optional<QList<VoiceWorkflowNotionInbox>>> AppStateMCPSettingsConnectorOperations::loadNotionInboxCandidates(
    VoiceWorkflowConnectorConfig connector, std::optional<QString> secret,
    std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest, CancellationToken cancellation)
{
    return m_state.loadNotionInboxCandidates(
        std::move(connector), std::move(secret), std::move(recoveryRequest), std::move(cancellation));
}

} // namespace venkal
