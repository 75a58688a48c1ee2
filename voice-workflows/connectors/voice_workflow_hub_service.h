#pragma once

#include "app/hub/hub_services.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/runs/voice_workflow_runs_hub_part.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace venkal {

class HubPanelState;
class MCPIntentPreferenceStore;
class UserDefaults;
class VoiceWorkflowClarificationHUDController;
class VoiceWorkflowConnectorStore;
class VoiceWorkflowCredentialStore;
class VoiceWorkflowExecutionCoordinator;

// The hub's voice-workflow service: the application's one connector store, intent preference
// store and shared credential store, over the standard user defaults, living as long as the
// process and used on the main thread. The start-up loads the connector list and the
// preferences once into the hub's panel state; the list is not reloaded on an account change.
class LiveVoiceWorkflowHubService final : public VoiceWorkflowHubService {
public:
    // Without a credential store, the shared one over the system's keyring.
    explicit LiveVoiceWorkflowHubService(
        std::shared_ptr<UserDefaults> defaults, std::shared_ptr<VoiceWorkflowCredentialStore> credentials = {});
    ~LiveVoiceWorkflowHubService() override;

    // The panel state the loaded lists go to; lists loaded before are published now.
    void attach(HubPanelState& panels);

    // The saved list is repaired once (one connector per product, Flomo transports from their
    // secrets, which takes a keyring read) and saved back when that changed it; the secrets of
    // the connectors dropped are deleted. The repaired list reaches the panel state when the
    // repair is done.
    void loadConnectorsAndPreferences() override;
    // Records the default route of each category that has exactly one suitable enabled
    // connector and none yet; during the start-up repair, once the repair is done.
    void seedDefaultIntentPreferencesIfNeeded() override;
    // True while the start-up repair waits for the keyring.
    bool isNormalizingConnectors() const { return m_normalizing; }
    // Closes what an interruption left open in the run ledgers of the process's one run store.
    void reconcileInterruptedRuns(const QDateTime& now, const QString& beforeWriteErrorCode,
        const QString& partialResultErrorCode, const QString& afterRequestErrorCode) override;
    void exportVoiceCommandAcceptanceCatalogIfRequested() override;
    // The account change, the plan-retry offer of an error presenter: the runs' coordinator
    // does them, when there is one.
    void invalidatePendingVoiceWorkflowForSessionChange() override;
    void reconcileInterruptedVoiceWorkflowRunsForSessionChange() override;
    void presentVoiceWorkflowPlanRetry(const VoiceWorkflowPlanRetryError& retry) override;
    // What that start-up step runs: the program hands in the export of the connectors feature,
    // which this library does not link. Nothing without it.
    void setAcceptanceCatalogExport(std::function<void()> run) { m_acceptanceCatalogExport = std::move(run); }

    VoiceWorkflowConnectorStore& connectorStore() { return *m_connectors; }
    MCPIntentPreferenceStore& intentPreferenceStore() { return *m_preferences; }
    const std::shared_ptr<VoiceWorkflowCredentialStore>& credentialStore() const { return m_credentials; }
    // The process's one clarification panel, made by the program at start-up and kept to the end.
    void setClarificationHUD(std::unique_ptr<VoiceWorkflowClarificationHUDController> controller);
    VoiceWorkflowClarificationHUDController* clarificationHUD() const { return m_clarificationHUD.get(); }
    // The run and step ledgers of every voice-workflow run, over the standard defaults.
    VoiceWorkflowRunStore& runStore() { return m_runs.runStore(); }
    // The runs' coordinator the program made over this service and its hub; it goes before the
    // hub does, and none is answered from then on (nor before the program made it).
    void setExecutionCoordinator(VoiceWorkflowExecutionCoordinator* coordinator);
    VoiceWorkflowExecutionCoordinator* executionCoordinator() const;

private:
    void publish();
    QCoro::Task<void> normalize(QList<VoiceWorkflowConnectorConfig> loaded);
    void finishNormalization(const QList<VoiceWorkflowConnectorConfig>& loaded, const QHash<QUuid, QString>& secrets);
    QList<VoiceWorkflowConnectorConfig> currentConnectors() const;

    std::unique_ptr<VoiceWorkflowConnectorStore> m_connectors;
    std::unique_ptr<MCPIntentPreferenceStore> m_preferences;
    std::shared_ptr<VoiceWorkflowCredentialStore> m_credentials;
    QPointer<HubPanelState> m_panels;
    std::optional<QList<VoiceWorkflowConnectorConfig>> m_loadedConnectors;
    std::optional<QList<MCPIntentPreference>> m_loadedPreferences;
    QList<VoiceWorkflowConnectorConfig> m_current;
    bool m_normalizing = false;
    bool m_seedAfterNormalizing = false;
    std::optional<QCoro::Task<void>> m_normalization;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::function<void()> m_acceptanceCatalogExport;
    std::unique_ptr<VoiceWorkflowClarificationHUDController> m_clarificationHUD;
    VoiceWorkflowRunsHubPart m_runs;
    QPointer<QObject> m_executionCoordinator;
};

} // namespace venkal
