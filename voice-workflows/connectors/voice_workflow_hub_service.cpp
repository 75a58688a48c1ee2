#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include "app/hub/hub_panel_state.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/hub/voice_workflow_connector_normalization.h"

namespace venkal {

LiveVoiceWorkflowHubService::LiveVoiceWorkflowHubService(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<VoiceWorkflowCredentialStore> credentials)
    : m_connectors(std::make_unique<VoiceWorkflowConnectorStore>(defaults, QStringLiteral("global")))
    , m_preferences(std::make_unique<MCPIntentPreferenceStore>(defaults))
    , m_credentials(credentials ? std::move(credentials) : std::make_shared<VoiceWorkflowCredentialStore>())
    , m_runs(defaults)
{
}

void LiveVoiceWorkflowHubService::setClarificationHUD(std::unique_ptr<VoiceWorkflowClarificationHUDController> controller)
{
    m_clarificationHUD = std::move(controller);
}

LiveVoiceWorkflowHubService::~LiveVoiceWorkflowHubService()
{
    *m_alive = false;
}

void LiveVoiceWorkflowHubService::attach(HubPanelState& panels)
{
    m_panels = &panels;
    publish();
}

void LiveVoiceWorkflowHubService::loadConnectorsAndPreferences()
{
    const QList<VoiceWorkflowConnectorConfig> loaded = m_connectors->load();
    m_loadedPreferences = m_preferences->load();
    if (VoiceWorkflowConnectorNormalization::flomoConnectorsWithoutTransport(loaded).isEmpty()) {
        finishNormalization(loaded, {});
        return;
    }
    m_normalizing = true;
    publish();
    m_normalization.emplace(normalize(loaded));
}

QCoro::Task<void> LiveVoiceWorkflowHubService::normalize(QList<VoiceWorkflowConnectorConfig> loaded)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<VoiceWorkflowCredentialStore> credentials = m_credentials;
    QHash<QUuid, QString> secrets;
    for (const QUuid& id : VoiceWorkflowConnectorNormalization::flomoConnectorsWithoutTransport(loaded)) {
        auto reading = credentials->loadSecret(id);
        const std::optional<QString> secret = co_await std::move(reading);
        if (!*alive)
            co_return;
        if (secret)
            secrets.insert(id, *secret);
    }
    m_normalizing = false;
    finishNormalization(loaded, secrets);
    if (std::exchange(m_seedAfterNormalizing, false))
        seedDefaultIntentPreferencesIfNeeded();
}

void LiveVoiceWorkflowHubService::finishNormalization(
    const QList<VoiceWorkflowConnectorConfig>& loaded, const QHash<QUuid, QString>& secrets)
{
    const VoiceWorkflowConnectorNormalization normalized = VoiceWorkflowConnectorNormalization::of(loaded, secrets);
    if (normalized.connectors != loaded)
        m_connectors->save(normalized.connectors);
    // The secret of a connector dropped goes with it; a failed deletion only leaves an item
    // nothing reads.
    for (const QUuid& id : normalized.dropped) {
        [](std::shared_ptr<VoiceWorkflowCredentialStore> credentials, QUuid connector) -> QCoro::Task<void> {
            auto deleting = credentials->deleteSecret(connector);
            co_await std::move(deleting);
        }(m_credentials, id);
    }
    m_current = normalized.connectors;
    m_loadedConnectors = normalized.connectors;
    publish();
}

QList<VoiceWorkflowConnectorConfig> LiveVoiceWorkflowHubService::currentConnectors() const
{
    return m_panels ? m_panels->voiceWorkflowConnectors() : m_current;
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

void LiveVoiceWorkflowHubService::reconcileInterruptedRuns(const QDateTime& now, const QString& beforeWriteErrorCode,
    const QString& partialResultErrorCode, const QString& afterRequestErrorCode)
{
    m_runs.reconcileInterruptedRuns(now, beforeWriteErrorCode, partialResultErrorCode, afterRequestErrorCode);
}

void LiveVoiceWorkflowHubService::setExecutionCoordinator(VoiceWorkflowExecutionCoordinator* coordinator)
{
    m_executionCoordinator = coordinator;
}

VoiceWorkflowExecutionCoordinator* LiveVoiceWorkflowHubService::executionCoordinator() const
{
    return static_cast<VoiceWorkflowExecutionCoordinator*>(m_executionCoordinator.data());
}

void LiveVoiceWorkflowHubService::invalidatePendingVoiceWorkflowForSessionChange()
{
    if (VoiceWorkflowExecutionCoordinator* coordinator = executionCoordinator())
        coordinator->invalidatePendingVoiceWorkflowForSessionChange();
}

void LiveVoiceWorkflowHubService::reconcileInterruptedVoiceWorkflowRunsForSessionChange()
{
    if (VoiceWorkflowExecutionCoordinator* coordinator = executionCoordinator())
        coordinator->reconcileInterruptedVoiceWorkflowRunsForSessionChange();
}

void LiveVoiceWorkflowHubService::presentVoiceWorkflowPlanRetry(const VoiceWorkflowPlanRetryError& retry)
{
    if (VoiceWorkflowExecutionCoordinator* coordinator = executionCoordinator())
        coordinator->presentVoiceWorkflowPlanRetry(retry);
}

void LiveVoiceWorkflowHubService::seedDefaultIntentPreferencesIfNeeded()
{
    if (m_normalizing) {
        m_seedAfterNormalizing = true;
        return;
    }
    if (!seedDefaultVoiceWorkflowIntentPreferences(currentConnectors(), *m_preferences))
        return;
    m_loadedPreferences = m_preferences->load();
    publish();
}

void LiveVoiceWorkflowHubService::exportVoiceCommandAcceptanceCatalogIfRequested()
{
    if (m_acceptanceCatalogExport)
        m_acceptanceCatalogExport();
}

} // namespace venkal
