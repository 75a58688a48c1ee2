#include "voice-command-flow/voice_command_preview_flow.h"

#include "app/hub/hub_panel_state.h"
#include "voice-command-flow/cast/cast_coordinator.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QPointer>
#include <QSet>

#include <variant>

#include <algorithm>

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

bool VoiceCommandPreviewFlow::ownsCastRecovery(const VozudiRidiConnectionRecoveryRequest& request) const
{
    const CastCoordinator* cast = m_dependencies.castCoordinator;
    return cast && cast->madeStore() && cast->madeStore()->sessionGeneration() == request.session.toUuid();
}

std::shared_ptr<VoiceCommandPreviewStore> VoiceCommandPreviewFlow::ownerStore(const VozudiRidiConnectionRecoveryRequest& request) const
{
    return ownsCastRecovery(request) ? m_dependencies.castCoordinator->madeStore() : m_dependencies.store;
}

VoiceCommandPreviewHUDController* VoiceCommandPreviewFlow::ownerPanel(const VozudiRidiConnectionRecoveryRequest& request) const
{
    return ownsCastRecovery(request) ? m_dependencies.castCoordinator->hud() : m_dependencies.panel;
}

std::shared_ptr<VenkalHUDScreenContext> VoiceCommandPreviewFlow::connectionRecoveryPlacement(
    const VozudiRidiConnectionRecoveryRequest& request) const
{
    const VoiceCommandPreviewHUDController* panel = ownerPanel(request);
    return panel ? panel->placementContext() : nullptr;
}

void VoiceCommandPreviewFlow::showOfferedConnectionRecovery(
    const std::function<QWidget*(const VozudiRidiConnectionRecoveryRequest&)>& makeView)
{
    const std::optional<VozudiRidiConnectionRecoveryRequest> offered = m_host.panels().vozudiRidiConnectionRecoveryRequest();
    VoiceCommandPreviewHUDController* owner = offered ? ownerPanel(*offered) : nullptr;
    VoiceCommandPreviewHUDController* castPanel = m_dependencies.castCoordinator ? m_dependencies.castCoordinator->hud() : nullptr;
    // A cast's request shown under the voice command's rows is under a panel nobody sees.
    for (VoiceCommandPreviewHUDController* panel : { m_dependencies.panel, castPanel }) {
        if (panel && panel != owner)
            panel->showConnectionContent(nullptr);
    }
    if (owner && makeView)
        owner->showConnectionContent(makeView(*offered));
}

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
    const std::shared_ptr<VoiceCommandPreviewStore> owner = ownerStore(request);
    return owner && owner->isConnectionRecoveryCurrent(request);
}

void VoiceCommandPreviewFlow::cancelVozudiRidiConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request)
{
    // Whether the panel comes back is decided before anything is withdrawn.
    const bool wasCurrent = isVozudiRidiConnectionRecoveryCurrent(request);
    if (const std::shared_ptr<VoiceCommandPreviewStore> owner = ownerStore(request))
        owner->cancelConnectionRecovery(request);
    HubPanelState& panels = m_host.panels();
    if (const std::optional<VozudiRidiConnectionRecoveryRequest>& offered = panels.vozudiRidiConnectionRecoveryRequest();
        offered
        && VoiceCommandPreviewStore::connectionRecoveryRequestID(*offered)
            == VoiceCommandPreviewStore::connectionRecoveryRequestID(request))
        panels.setVozudiRidiConnectionRecoveryRequest(std::nullopt);
    if (VoiceCommandPreviewHUDController* panel = ownerPanel(request); wasCurrent && panel)
        panel->resumeAfterConnectionRecovery(request);
}

QCoro::Task<Result<Done, VoiceCommandPreviewFlow::Failure>> VoiceCommandPreviewFlow::completeVozudiRidiConnectionRecovery(
    VozudiRidiConnectionRecoveryRequest request)
{
    QPointer<VoiceCommandPreviewFlow> self(this);
    // 1-3. The owner is resolved again at each step that uses it, never kept from an earlier one.
    if (!isVozudiRidiConnectionRecoveryCurrent(request))
        co_return Unexpected { recoveryCancelled() };
    std::shared_ptr<VoiceCommandPreviewStore> store = ownerStore(request);
    if (!store)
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
    store = ownerStore(request);
    QList<VoiceCommandAppPreference> preferences;
    if (m_dependencies.appPreferences)
        preferences = m_dependencies.appPreferences(accountScope, environment, presentation.snapshot);
    if (!store || !store->isConnectionRecoveryCurrent(request))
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
    store = ownerStore(request);
    if (!store || store->sessionGeneration() != request.session.toUuid())
        co_return Unexpected { recoveryCancelled() };
    panels.setVozudiRidiConnectionRecoveryRequest(std::nullopt);
    if (VoiceCommandPreviewHUDController* panel = ownerPanel(request))
        panel->resumeAfterConnectionRecovery(request);
    co_return Done {};
}

void VoiceCommandPreviewFlow::yieldVozudiRidiConnectionToSettings(const VozudiRidiConnectionRecoveryRequest& request)
{
    if (VoiceCommandPreviewHUDController* panel = ownerPanel(request); panel && isVozudiRidiConnectionRecoveryCurrent(request))
        panel->yieldConnectionToSettings();
}

void VoiceCommandPreviewFlow::suspendVozudiRidiConnectionForSystemUI(const VozudiRidiConnectionRecoveryRequest& request)
{
    if (VoiceCommandPreviewHUDController* panel = ownerPanel(request); panel && isVozudiRidiConnectionRecoveryCurrent(request))
        panel->suspendForConnectionAuthorization(request);
}

void VoiceCommandPreviewFlow::resumeVozudiRidiConnectionFromSystemUI(const VozudiRidiConnectionRecoveryRequest& request)
{
    if (VoiceCommandPreviewHUDController* panel = ownerPanel(request); panel && isVozudiRidiConnectionRecoveryCurrent(request))
        panel->resumeAfterConnectionRecovery(request);
}

VozudiRidiConnectionSettingsFocus VoiceCommandPreviewFlow::connectionSettingsFocus(
    const VozudiRidiConnectionRecoveryRequest& request) const
{
    return VozudiRidiConnectionSettingsFocus(
        VoiceCommandPreviewStore::connectionRecoveryOptions(request), m_host.savedVoiceWorkflowConnectors());
}

QCoro::Task<OnboardingAppleApps::Authorization> VoiceCommandPreviewFlow::nativeAuthorization(VoiceWorkflowConnectorKind kind) const
{
    return OnboardingAppleApps::authorization(kind, m_dependencies.nativeAuthorizationRead);
}

QCoro::Task<bool> VoiceCommandPreviewFlow::connectNativeAppForVozudiRidi(
    VozudiRidiConnectionSettingsFocus::Option option, VozudiRidiConnectionRecoveryRequest request)
{
    QPointer<VoiceCommandPreviewFlow> self(this);
    const auto offered = [&] {
        return isVozudiRidiConnectionRecoveryCurrent(request) && connectionSettingsFocus(request).offers(option);
    };
    if (!offered() || !option.usesNativeAuthorization())
        co_return false;

    // The access first: anything short of a plain grant may put a desktop prompt up.
    QCoro::Task<OnboardingAppleApps::Authorization> reading
        = OnboardingAppleApps::authorization(option.kind, m_dependencies.nativeAuthorizationRead);
    const OnboardingAppleApps::Authorization access = co_await std::move(reading);
    if (!self || !offered())
        co_return false;

    const std::optional<VoiceWorkflowConnectorSettingsMutation> mutation
        = option.nativeMutation(m_host.savedVoiceWorkflowConnectors(), m_host.interfaceLanguage());
    if (!mutation || !m_dependencies.commitConnectorSettings)
        co_return false;
    const bool suspended = access != OnboardingAppleApps::Authorization::granted;
    if (suspended)
        suspendVozudiRidiConnectionForSystemUI(request);

    VoiceWorkflowConnectorSettingsMutationScope scope;
    scope.value = VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances {
        QSet<QUuid> { option.connectorID.value_or(mutation->connector.id) } };
    auto committing = commitVoiceWorkflowConnectorSettings({ *mutation }, {}, scope, request, false);
    const bool committed = co_await std::move(committing);
    if (!self)
        co_return committed;
    if (VoiceCommandPreviewHUDController* panel = ownerPanel(request);
        suspended && panel && isVozudiRidiConnectionRecoveryCurrent(request))
        panel->resumeAfterConnectionRecovery(request);
    co_return committed;
}

QCoro::Task<bool> VoiceCommandPreviewFlow::authorizeConnectorForVozudiRidi(
    VozudiRidiConnectionSettingsFocus::Option option, VozudiRidiConnectionRecoveryRequest request)
{
    QPointer<VoiceCommandPreviewFlow> self(this);
    const auto offered = [&] {
        return isVozudiRidiConnectionRecoveryCurrent(request) && connectionSettingsFocus(request).offers(option);
    };
    if (!option.authorizesWithSignIn() || !m_dependencies.authorizeConnector || !offered())
        co_return false;

    // The browser must be able to cover the panel.
    yieldVozudiRidiConnectionToSettings(request);
    auto authorizing = m_dependencies.authorizeConnector(option.kind, request);
    const std::optional<VoiceWorkflowConnectorSettingsMutation> mutation = co_await std::move(authorizing);
    if (!self)
        co_return false;
    resumeVozudiRidiConnectionFromSystemUI(request);
    if (!mutation || mutation->connector.kind != option.kind || !offered())
        co_return false;

    // The sign-in made the product's connector (the first saved one's identity, else a new
    // one); the commit tests it and keeps the account record as its secret.
    VoiceWorkflowConnectorSettingsMutationScope scope;
    scope.value = VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances { QSet<QUuid> { mutation->connector.id } };
    auto committing = commitVoiceWorkflowConnectorSettings({ *mutation }, {}, scope, request, false);
    co_return co_await std::move(committing);
}

QCoro::Task<bool> VoiceCommandPreviewFlow::commitVoiceWorkflowConnectorSettings(
    QList<VoiceWorkflowConnectorSettingsMutation> mutations, QSet<QUuid> deletions, VoiceWorkflowConnectorSettingsMutationScope scope,
    std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest, bool showsErrorHUD)
{
    if (!m_dependencies.commitConnectorSettings)
        co_return false;
    auto committing = m_dependencies.commitConnectorSettings(
        std::move(mutations), std::move(deletions), std::move(scope), std::move(recoveryRequest), showsErrorHUD);
    co_return co_await std::move(committing);
}

void VoiceCommandPreviewFlow::openVozudiRidiConnectionSettings(
    const VozudiRidiConnectionRecoveryRequest& request, const VozudiRidiConnectionSettingsFocus::Option& option)
{
    // Every other kind connects in the connect view itself.
    if (!isVozudiRidiConnectionRecoveryCurrent(request) || option.kind != VoiceWorkflowConnectorKind::remoteMCP)
        return;
    if (!connectionSettingsFocus(request).offers(option) || !m_dependencies.makeConnectionSettingsWindow)
        return;
    HubPanelState& panels = m_host.panels();
    const QUuid requestID = VoiceCommandPreviewStore::connectionRecoveryRequestID(request);
    if (panels.vozudiRidiSettingsRecoveryID() == requestID) {
        if (QWidget* open = panels.vozudiRidiSettingsWindow(); open && m_dependencies.showConnectionSettingsWindow)
            m_dependencies.showConnectionSettingsWindow(open);
        return;
    }
    // The earlier window's close handler settles its own request before this one is stored.
    if (QWidget* earlier = panels.vozudiRidiSettingsWindow(); earlier && m_dependencies.closeConnectionSettingsWindow)
        m_dependencies.closeConnectionSettingsWindow(earlier);
    panels.setVozudiRidiSettingsRecoveryID(requestID);
    if (VoiceCommandPreviewHUDController* panel = ownerPanel(request))
        panel->suspendForConnectionAuthorization(request);
    QPointer<VoiceCommandPreviewFlow> self(this);
    QWidget* window = m_dependencies.makeConnectionSettingsWindow(request, option, [self, request, requestID] {
        if (!self)
            return;
        HubPanelState& held = self->m_host.panels();
        if (held.vozudiRidiSettingsRecoveryID() != requestID)
            return;
        self->cancelVozudiRidiConnectionRecovery(request);
        held.setVozudiRidiSettingsRecoveryID(std::nullopt);
        if (held.vozudiRidiSettingsWindow())
            held.setVozudiRidiSettingsWindow(nullptr);
    });
    panels.setVozudiRidiSettingsWindow(window);
    if (window && m_dependencies.showConnectionSettingsWindow)
        m_dependencies.showConnectionSettingsWindow(window);
}

QCoro::Task<Result<Done, VoiceCommandPreviewFlow::Failure>> VoiceCommandPreviewFlow::returnFromVozudiRidiConnectionSettings(
    VozudiRidiConnectionRecoveryRequest request)
{
    QPointer<VoiceCommandPreviewFlow> self(this);
    const QUuid requestID = VoiceCommandPreviewStore::connectionRecoveryRequestID(request);
    if (m_host.panels().vozudiRidiSettingsRecoveryID() != requestID)
        co_return Unexpected { recoveryCancelled() };
    if (isVozudiRidiConnectionRecoveryCurrent(request)) {
        auto completing = completeVozudiRidiConnectionRecovery(request);
        Result<Done, Failure> completed = co_await std::move(completing);
        if (!self)
            co_return completed;
        if (!completed)
            co_return completed;
    }
    if (QWidget* window = m_host.panels().vozudiRidiSettingsWindow(); window && m_dependencies.closeConnectionSettingsWindow)
        m_dependencies.closeConnectionSettingsWindow(window);
    co_return Done {};
}

} // namespace venkal
