// The application state's remembered routing choices: the learned intent preferences of voice
// workflows and the studio's destination preferences of voice commands.

#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_workflow_intent_category.h"
#include "connectors/configuration/studio_preference_catalog.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "connectors/configuration/voice_workflow_connector_settings_merge.h"
#include "connectors/executor/mcp_client_manager.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/session/screen_environment.h"
#include "platform/system/files/user_defaults.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QPointer>

#include <array>

namespace venkal {

namespace {

using CatalogError = StudioPreferenceCatalogError;

// The hub's one store of the learned routes; none in a hub without the workflow service.
MCPIntentPreferenceStore* intentPreferenceStoreOf(AppState& state)
{
    auto* workflows = dynamic_cast<LiveVoiceWorkflowHubService*>(state.services().voiceWorkflows.get());
    return workflows ? &workflows->intentPreferenceStore() : nullptr;
}

} // namespace


void AppState::resetVoiceWorkflowPreferences()
{
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = VenkalHUDScreenContext::pinned(m_environment.screens ? m_environment.screens : ScreenEnvironment::system());
    standardDefaults()->remove(MCPIntentPreferenceStore::globalKey());
    if (MCPIntentPreferenceStore* store = intentPreferenceStoreOf(*this))
        panels().setVoiceWorkflowIntentPreferences(store->load());
    const InterfaceLanguage language = settingsModel().value().interfaceLanguage;
    const VenkalCopy copy(language);
    setVoiceWorkflowStatusMessage(copy.templateText(
        QStringLiteral("{0} 偏好已重置。"), QStringLiteral("{0} preferences reset."), { voiceWorkflowConnectorStatusLabel(language) }));
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::success;
    presentation.title = copy.text(QStringLiteral("偏好已重置"), QStringLiteral("Preferences reset"));
    presentation.detail = copy.text(QStringLiteral("下一次多候选选择会重新学习。"), QStringLiteral("The next multi-candidate selection will learn again."));
    statusHUD().show(std::move(presentation), 1.0, true, placement);
}

void AppState::clearVoiceWorkflowPreference(VoiceWorkflowIntentCategory category)
{
    const std::shared_ptr<VenkalHUDScreenContext> placement
        = VenkalHUDScreenContext::pinned(m_environment.screens ? m_environment.screens : ScreenEnvironment::system());
    if (MCPIntentPreferenceStore* store = intentPreferenceStoreOf(*this)) {
        store->clear(category);
        panels().setVoiceWorkflowIntentPreferences(store->load());
    }
    const InterfaceLanguage language = settingsModel().value().interfaceLanguage;
    const VenkalCopy copy(language);
    setVoiceWorkflowStatusMessage(copy.text(QStringLiteral("已清除该意图偏好。"), QStringLiteral("Intent preference cleared.")));
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::success;
    presentation.title = copy.text(QStringLiteral("偏好已清除"), QStringLiteral("Preference cleared"));
    presentation.detail = voice_workflow_intent_category::title(category, language);
    statusHUD().show(std::move(presentation), 1.0, true, placement);
}

void AppState::commitVoiceWorkflowPreferenceSettings(bool resetAll, QList<VoiceWorkflowIntentCategory> clearedCategories)
{
    MCPIntentPreferenceStore* store = intentPreferenceStoreOf(*this);
    if (resetAll) {
        standardDefaults()->remove(MCPIntentPreferenceStore::globalKey());
    } else if (store) {
        for (const VoiceWorkflowIntentCategory category : std::as_const(clearedCategories))
            store->clear(category);
    }
    if (store)
        panels().setVoiceWorkflowIntentPreferences(store->load());
    const VenkalCopy copy(settingsModel().value().interfaceLanguage);
    setVoiceWorkflowStatusMessage(copy.text(QStringLiteral("意图偏好设置已保存。"), QStringLiteral("Intent preference settings saved.")));
}

Result<StudioPreferenceCatalog, StudioPreferenceCatalogError> AppState::localStudioPreferenceCatalog()
{
    const std::optional<VoiceCommandCapabilityProfileScope> scope = vozudiRidiCapabilityProfileScope();
    if (!scope)
        return Unexpected { CatalogError { CatalogError::Case::authorizationFailed } };
    const UserDefaultsVoiceCommandAppPreferenceStore preferences(standardDefaults());
    return StudioPreferenceCatalog { *scope, {}, {}, StudioPreferenceCatalog::explicitPreferences(preferences.load(), *scope) };
}

QCoro::Task<Result<StudioPreferenceCatalog, StudioPreferenceCatalogError>> AppState::loadStudioPreferenceCatalog(
    CancellationToken cancellation)
{
    QPointer<AppState> self(this);
    const std::optional<VoiceCommandCapabilityProfileScope> scope = vozudiRidiCapabilityProfileScope();
    if (!scope)
        co_return Unexpected { CatalogError { CatalogError::Case::authorizationFailed } };
    const QList<VoiceWorkflowConnectorConfig> connectors = panels().voiceWorkflowConnectors();
    const auto stale = [&] {
        return !self || cancellation.isCancelled() || self->vozudiRidiCapabilityProfileScope() != scope
            || self->panels().voiceWorkflowConnectors() != connectors;
    };

    auto presenting = mcpClientManager().voiceCommandPreviewCapabilityPresentation(
        connectors, connectedAppPreferredTransports(*scope), settingsModel().value().interfaceLanguage);
    const VoiceCommandCapabilityPresentation presentation = co_await std::move(presenting);
    if (!self)
        co_return Unexpected { CatalogError { CatalogError::Case::cancelled } };
    auto asking = currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!token)
        co_return Unexpected { CatalogError { CatalogError::Case::idToken } };
    if (stale())
        co_return Unexpected { CatalogError { CatalogError::Case::cancelled } };
    const std::shared_ptr<FirebaseVoiceWorkflowService> client = firebaseVoiceWorkflowService();
    if (!client)
        co_return Unexpected { CatalogError { CatalogError::Case::backend } };
    auto listing = client->listStudioPreferenceOptions(presentation.snapshot, *token, cancellation);
    const auto listed = co_await std::move(listing);
    if (stale())
        co_return Unexpected { CatalogError { CatalogError::Case::cancelled } };
    if (!listed)
        co_return Unexpected { CatalogError { CatalogError::Case::backend } };

    const StudioPreferenceCatalog::Labelled labelled
        = StudioPreferenceCatalog::labelled(listed->options, connectors, presentation.snapshot, presentation.targetLabels);
    const UserDefaultsVoiceCommandAppPreferenceStore preferences(standardDefaults());
    co_return StudioPreferenceCatalog { *scope, labelled.options, labelled.labels,
        StudioPreferenceCatalog::explicitPreferences(preferences.load(), *scope) };
}

QCoro::Task<Result<StudioPreferenceCatalog, StudioPreferenceCatalogError>> AppState::setStudioPreference(
    std::optional<StudioPreferenceOption> option, VoiceCommandOutcomeKind kind, VoiceCommandPreferenceContext context,
    VoiceCommandCapabilityProfileScope scope, CancellationToken cancellation)
{
    QPointer<AppState> self(this);
    const std::optional<VoiceCommandCapabilityProfileScope> current = vozudiRidiCapabilityProfileScope();
    if (!current)
        co_return Unexpected { CatalogError { CatalogError::Case::authorizationFailed } };
    if (*current != scope)
        co_return Unexpected { CatalogError { CatalogError::Case::cancelled } };
    const VoiceCommandAppPreferenceKey key { scope.accountScope, scope.environment, kind, context };
    if (!option) {
        UserDefaultsVoiceCommandAppPreferenceStore(standardDefaults()).clear(key);
        co_return localStudioPreferenceCatalog();
    }

    auto loading = loadStudioPreferenceCatalog(cancellation);
    Result<StudioPreferenceCatalog, StudioPreferenceCatalogError> loaded = co_await std::move(loading);
    if (!loaded)
        co_return loaded;
    if (!self || cancellation.isCancelled() || loaded->scope != scope)
        co_return Unexpected { CatalogError { CatalogError::Case::cancelled } };
    // Only a destination the backend offers now, for this kind, may be chosen.
    if (option->outcomeKind != kind || !loaded->options.contains(*option))
        co_return Unexpected { CatalogError { CatalogError::Case::authorizationFailed } };

    // The store takes an explicit choice only with every part present; a blank one is dropped
    // without an error.
    UserDefaultsVoiceCommandAppPreferenceStore preferences(standardDefaults());
    preferences.recordExplicit(key, option->profileID, option->connectorID, option->connectorInstanceID, option->capabilityRevision,
        option->targetToken, m_environment.now());
    StudioPreferenceCatalog result = std::move(loaded).value();
    result.saved = StudioPreferenceCatalog::explicitPreferences(preferences.load(), scope);
    co_return result;
}

} // namespace venkal
