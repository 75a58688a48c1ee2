// The onboarding's connection of the desktop's own applications, through the settings commit.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/onboarding/onboarding_apple_apps.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "app/workflows/vozudi_ridi_connection_settings_focus.h"
#include "connectors/configuration/connector_configuration_hub_service.h"

#include <algorithm>

namespace venkal {

QCoro::Task<bool> AppState::connectAppleAppForOnboarding(VoiceWorkflowConnectorKind kind)
{
    if (std::find(OnboardingAppleApps::kinds.begin(), OnboardingAppleApps::kinds.end(), kind) == OnboardingAppleApps::kinds.end())
        co_return false;
    const QList<VoiceWorkflowConnectorConfig> saved = panels().voiceWorkflowConnectors();
    const auto first = std::find_if(
        saved.begin(), saved.end(), [kind](const VoiceWorkflowConnectorConfig& connector) { return connector.kind == kind; });
    VoiceWorkflowConnectorSettingsMutation mutation;
    mutation.connector = first != saved.end() ? *first : newVoiceWorkflowConnector(kind, settingsModel().value().interfaceLanguage);
    mutation.connector.isEnabled = true;
    mutation.requiresValidation = true;
    // The product's replacement leaves this connector the only one of its kind.
    auto committing = commitVoiceWorkflowConnectorSettings({ mutation }, {},
        VoiceWorkflowConnectorSettingsMutationScope { VoiceWorkflowConnectorSettingsMutationScope::ProductReplacement {} }, std::nullopt,
        false);
    co_return co_await std::move(committing);
}

QCoro::Task<bool> AppStateConnectorConfiguration::connectAppleAppForOnboarding(AppState& state, VoiceWorkflowConnectorKind kind)
{
    auto connecting = state.connectAppleAppForOnboarding(kind);
    co_return co_await std::move(connecting);
}

} // namespace venkal
