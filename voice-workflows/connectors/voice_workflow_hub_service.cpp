#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include "app/hub/hub_panel_state.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"

namespace venkal {

LiveVoiceWorkflowHubService::LiveVoiceWorkflowHubService(std::shared_ptr<UserDefaults> defaults)
    : m_connectors(std::make_unique<VoiceWorkflowConnectorStore>(defaults, QStringLiteral("global")))
    , m_preferences(std::make_unique<MCPIntentPreferenceStore>(defaults))
    , m_credentials(std::make_shared<VoiceWorkflowCredentialStore>())
{
}

LiveVoiceWorkflowHubService::~LiveVoiceWorkflowHubService() = default;

void LiveVoiceWorkflowHubService::attach(HubPanelState& panels)
{
    m_panels = &panels;
    publish();
}

void LiveVoiceWorkflowHubService::loadConnectorsAndPreferences()
{
    m_loadedConnectors = m_connectors->load();
    m_loadedPreferences = m_preferences->load();
    publish();
}

void LiveVoiceWorkflowHubService::publish()
{
    if (!m_panels)
        return;
    if (m_loadedConnectors)
        m_panels->setVoiceWorkflowConnectors(*std::exchange(m_loadedConnectors, std::nullopt));
    if (m_loadedPreferences)
        m_panels->setVoiceWorkflowIntentPreferences(*std::exchange(m_loadedPreferences, std::nullopt));
}

void LiveVoiceWorkflowHubService::reconcileInterruptedRuns(const QDateTime&, const QString&, const QString&, const QString&) { }

void LiveVoiceWorkflowHubService::seedDefaultIntentPreferencesIfNeeded() { }

void LiveVoiceWorkflowHubService::exportVoiceCommandAcceptanceCatalogIfRequested()
{
    if (m_acceptanceCatalogExport)
        m_acceptanceCatalogExport();
}

} // namespace venkal
