#include "voice-commands/flow/voice_command_preview_flow.h"

#include "app/hub/hub_panel_state.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QPointer>

#include <variant>

namespace venkal {

namespace {

using Failure = VoiceCommandPreviewFlow::Failure;

Failure recoveryCancelled() { return Failure { Failure::Cancelled {} }; }

// A requalification's failure as the caller of the round trip reads it.
Failure requalificationFailure(const VoiceCommandPreviewStore::RequestCorrectionFailure& failure)
{
    if (failure.isCancelled())
        return recoveryCancelled();
    if (const auto* backend = std::get_if<VoiceCommandPreviewBackendFailure>(&failure.failure))
        return *backend;
    if (const std::optional<VoiceCommandPreviewUIError> session = failure.sessionError())
        return Failure { *session };
    return Failure { VoiceCommandPreviewUIError::draftPersistenceFailed };
}

} // namespace

bool VoiceCommandPreviewFlow::isVozudiRidiConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const
{
    const std::optional<VozudiRidiConnectionRecoveryRequest>& offered = m_host.panels().vozudiRidiConnectionRecoveryRequest();
    if (!offered
        || VoiceCommandPreviewStore::connectionRecoveryRequestID(*offered)
            != VoiceCommandPreviewStore::connectionRecoveryRequestID(request))
        return false;
    const std::optional<QString> uid = m_host.signedInUID();
    if (!uid || !request.accountScope || *uid != *request.accountScope)
        return false;
    if (currentEnvironment() != request.environment.toString())
        return false;
    return m_dependencies.store && m_dependencies.store->isConnectionRecoveryCurrent(request);
}

void VoiceCommandPreviewFlow::cancelVozudiRidiConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request)
{
    // Whether the panel comes back is decided before anything is withdrawn.
    const bool wasCurrent = isVozudiRidiConnectionRecoveryCurrent(request);
    if (m_dependencies.store)
        m_dependencies.store->cancelConnectionRecovery(request);
    HubPanelState& panels = m_host.panels();
    if (const std::optional<VozudiRidiConnectionRecoveryRequest>& offered = panels.vozudiRidiConnectionRecoveryRequest();
        offered
        && VoiceCommandPreviewStore::connectionRecoveryRequestID(*offered)
            == VoiceCommandPreviewStore::connectionRecoveryRequestID(request))
        panels.setVozudiRidiConnectionRecoveryRequest(std::nullopt);
    if (wasCurrent && m_dependencies.panel)
        m_dependencies.panel->resumeAfterConnectionRecovery(request);
}

QCoro::Task<Result<Done, VoiceCommandPreviewFlow::Failure>> VoiceCommandPreviewFlow::completeVozudiRidiConnectionRecovery(
    VozudiRidiConnectionRecoveryRequest request)
{
    QPointer<VoiceCommandPreviewFlow> self(this);
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_dependencies.store;
    // 1-3.
    if (!store || !isVozudiRidiConnectionRecoveryCurrent(request))
        co_return Unexpected { recoveryCancelled() };
    const QString accountScope = *request.accountScope;
    const QString environment = currentEnvironment();

    // 4-5. The connections as they are now, for the assistant the preview was made with.
    VoiceCommandCapabilityPresentation presentation;
    if (m_dependencies.capabilityPresentation) {
        auto presenting = m_dependencies.capabilityPresentation(voiceWorkflowConnectors(store->agentID()), accountScope, environment);
        presentation = co_await std::move(presenting);
        if (!self)
            co_return Unexpected { recoveryCancelled() };
    }
    if (!isVozudiRidiConnectionRecoveryCurrent(request))
        co_return Unexpected { recoveryCancelled() };

    // 6-8.
    QList<VoiceCommandAppPreference> preferences;
    if (m_dependencies.appPreferences)
        preferences = m_dependencies.appPreferences(accountScope, environment, presentation.snapshot);
    if (!store->isConnectionRecoveryCurrent(request))
        co_return Unexpected { recoveryCancelled() };
    auto requalifying = store->requalify(presentation.snapshot, preferences, presentation.targetLabels, request);
    const VoiceCommandPreviewStore::RequalificationResult requalified = co_await std::move(requalifying);
    if (!self)
        co_return Unexpected { recoveryCancelled() };
    if (!requalified)
        co_return Unexpected { requalificationFailure(requalified.error()) };

    // 9-13. Each check ends the completion where it fails; what came before stays done.
    if (!store->isConnectionRecoveryCurrent(request))
        co_return Unexpected { recoveryCancelled() };
    store->cancelConnectionRecovery(request);
    HubPanelState& panels = m_host.panels();
    const std::optional<VozudiRidiConnectionRecoveryRequest>& offered = panels.vozudiRidiConnectionRecoveryRequest();
    if (!offered
        || VoiceCommandPreviewStore::connectionRecoveryRequestID(*offered)
            != VoiceCommandPreviewStore::connectionRecoveryRequestID(request))
        co_return Unexpected { recoveryCancelled() };
    const std::optional<QString> uid = m_host.signedInUID();
    if (!uid || *uid != accountScope)
        co_return Unexpected { recoveryCancelled() };
    if (store->sessionGeneration() != request.session.toUuid())
        co_return Unexpected { recoveryCancelled() };
    panels.setVozudiRidiConnectionRecoveryRequest(std::nullopt);
    if (m_dependencies.panel)
        m_dependencies.panel->resumeAfterConnectionRecovery(request);
    co_return Done {};
}

void VoiceCommandPreviewFlow::yieldVozudiRidiConnectionToSettings(const VozudiRidiConnectionRecoveryRequest& request)
{
    if (isVozudiRidiConnectionRecoveryCurrent(request) && m_dependencies.panel)
        m_dependencies.panel->yieldConnectionToSettings();
}

void VoiceCommandPreviewFlow::suspendVozudiRidiConnectionForSystemUI(const VozudiRidiConnectionRecoveryRequest& request)
{
    if (isVozudiRidiConnectionRecoveryCurrent(request) && m_dependencies.panel)
        m_dependencies.panel->suspendForConnectionAuthorization(request);
}

void VoiceCommandPreviewFlow::resumeVozudiRidiConnectionFromSystemUI(const VozudiRidiConnectionRecoveryRequest& request)
{
    if (isVozudiRidiConnectionRecoveryCurrent(request) && m_dependencies.panel)
        m_dependencies.panel->resumeAfterConnectionRecovery(request);
}

} // namespace venkal
