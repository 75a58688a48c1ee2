#include "program/voice_command_preview_correction_context.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "connectors/executor/mcp_client_manager.h"
#include "dictation/recording/voice_connector_availability.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"

#include <utility>

namespace venkal {

QCoro::Task<Result<VoiceCommandPreviewStore::CorrectionContext, VoiceCommandPreviewBackendFailure>>
voiceCommandPreviewCorrectionContext(QPointer<AppState> hub, std::optional<QUuid> agentID)
{
    using Failure = VoiceCommandPreviewBackendFailure;
    if (!hub)
        co_return Unexpected { Failure { Failure::Cancelled {} } };
    const std::optional<VoiceCommandCapabilityProfileScope> scope = hub->vozudiRidiCapabilityProfileScope();
    if (!scope)
        co_return Unexpected { Failure { VoiceCommandPreviewUIError::authorizationFailed } };
    const QList<VoiceWorkflowConnectorConfig> connectors = voice_connector_availability::enabledVoiceWorkflowConnectors(
        hub->panels().voiceWorkflowConnectors(), agentID.has_value(), hub->expressionAgent(agentID));
    auto presenting = hub->mcpClientManager().voiceCommandPreviewCapabilityPresentation(
        connectors, hub->connectedAppPreferredTransports(*scope), hub->settingsModel().value().interfaceLanguage);
    const VoiceCommandCapabilityPresentation presentation = co_await std::move(presenting);
    if (!hub)
        co_return Unexpected { Failure { Failure::Cancelled {} } };
    // The remembered choices live in the user defaults; a store over them reads them afresh.
    const UserDefaultsVoiceCommandAppPreferenceStore preferences(hub->standardDefaults());
    VoiceCommandPreviewStore::CorrectionContext context;
    context.capabilitySnapshot = presentation.snapshot;
    context.appPreferences = preferences.requestPreferences(scope->accountScope, scope->environment, presentation.snapshot);
    co_return context;
}

void wireVoiceCommandPreviewStore(AppState& hub, VoiceCommandPreviewStore& store)
{
    const QPointer<AppState> held(&hub);
    const QPointer<VoiceCommandPreviewStore> preview(&store);
    store.setCorrectionContextProvider([held, preview] {
        return voiceCommandPreviewCorrectionContext(held, preview ? preview->agentID() : std::nullopt);
    });
}

} // namespace venkal
