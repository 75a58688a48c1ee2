#pragma once

#include "app/hub/hub_services.h"
#include "app/workflows/voice_workflow_connector_config.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

namespace venkal {

class HubPanelState;
class MCPIntentPreferenceStore;
class UserDefaults;
class VoiceWorkflowConnectorStore;
class VoiceWorkflowCredentialStore;

// The hub's voice-workflow service: the application's one connector store, intent preference
// store and shared credential store, over the standard user defaults, living as long as the
// process and used on the main thread. The start-up loads the connector list and the
// preferences once into the hub's panel state; the list is not reloaded on an account change.
class LiveVoiceWorkflowHubService final : public VoiceWorkflowHubService {
public:
    explicit LiveVoiceWorkflowHubService(std::shared_ptr<UserDefaults> defaults);
    ~LiveVoiceWorkflowHubService() override;

    // The panel state the loaded lists go to; lists loaded before are published now.
    void attach(HubPanelState& panels);

    void loadConnectorsAndPreferences() override;
    // The run ledgers, the seeding of default preferences and the acceptance catalog belong to
    // the run and dispatch services; nothing of them is done here yet.
    void reconcileInterruptedRuns(const QDateTime& now, const QString& beforeWriteErrorCode,
        const QString& partialResultErrorCode, const QString& afterRequestErrorCode) override;
    void seedDefaultIntentPreferencesIfNeeded() override;
    void exportVoiceCommandAcceptanceCatalogIfRequested() override;
    // What that start-up step runs: the program hands in the export of the connectors feature,
    // which this library does not link. Nothing without it.
    void setAcceptanceCatalogExport(std::function<void()> run) { m_acceptanceCatalogExport = std::move(run); }

    VoiceWorkflowConnectorStore& connectorStore() { return *m_connectors; }
    MCPIntentPreferenceStore& intentPreferenceStore() { return *m_preferences; }
    const std::shared_ptr<VoiceWorkflowCredentialStore>& credentialStore() const { return m_credentials; }

private:
    void publish();

    std::unique_ptr<VoiceWorkflowConnectorStore> m_connectors;
    std::unique_ptr<MCPIntentPreferenceStore> m_preferences;
    std::shared_ptr<VoiceWorkflowCredentialStore> m_credentials;
    QPointer<HubPanelState> m_panels;
    std::optional<QList<VoiceWorkflowConnectorConfig>> m_loadedConnectors;
    std::optional<QList<MCPIntentPreference>> m_loadedPreferences;
    std::function<void()> m_acceptanceCatalogExport;
};

} // namespace venkal
