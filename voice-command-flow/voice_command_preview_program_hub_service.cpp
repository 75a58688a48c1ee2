#include "voice-command-flow/voice_command_preview_program_hub_service.h"

#include "account/signin/identity_operation_error.h"
#include "app/account/hub_id_token_front.h"
#include "app/hub/app_state.h"
#include "app/hub/held_confirmed_runs.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"
#include "app/recording/recording_session.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_command_preview_flow_host.h"
#include "connectors/executor/connected_app_write_adapter_catalog.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-command-flow/voice_command_preview_flow_hub_service.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"
#include "voice-commands/preview/voice_command_onboarding_report.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"
#include "voice-commands/targets/voice_command_target_preference_store.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"
#include "app/onboarding/onboarding_apple_apps.h"
#include "app/workflows/vozudi_ridi_connection_settings_focus.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <QDateTime>

#include <algorithm>
#include <utility>
#include <variant>

namespace venkal {

namespace {

using Failure = VoiceCommandPreviewBackendFailure;

// A token failure as the recording's preview request reads it: a cancellation stays one, the
// sign-in service's own error is kept, anything else is a sign-in that could not be used.
Failure tokenFailure(const IdentityOperationError& error)
{
    if (error.isCancellation())
        return Failure { Failure::Cancelled {} };
    if (const std::optional<FirebaseAuthServiceError>& service = error.serviceError())
        return Failure { *service };
    return Failure { VoiceCommandPreviewUIError::authorizationFailed };
}

} // namespace

VoiceCommandPreviewProgramHubService::VoiceCommandPreviewProgramHubService(std::unique_ptr<VoiceCommandPreviewHUDController> panel)
    : m_panel(std::move(panel))
{
}

VoiceCommandPreviewProgramHubService::~VoiceCommandPreviewProgramHubService() { *m_alive = nullptr; }

class VoiceCommandPreviewProgramHubService::ContentActions final : public ContentActionHubService {
public:
    explicit ContentActions(std::shared_ptr<VoiceCommandPreviewProgramHubService*> service)
        : m_service(std::move(service))
    {
    }

    // The content actions' and the casts' own records are not kept by this build.
    void migrateLegacyUnknownOutcomesForCurrentScope() override { }
    void reconcileInterrupted(const std::optional<QString>&, const QString&) override { }
    void restoreRestartedUnknownOutcomeIfNeeded() override { }
    void refreshPendingCastTasks() override { }

    void refreshPendingVoiceCommandTasks() override
    {
        if (VoiceCommandPreviewProgramHubService* service = *m_service)
            service->refreshPendingVoiceCommandTasks();
    }
    void whenPendingTasksListed(std::function<void()> listed) override
    {
        if (VoiceCommandPreviewProgramHubService* service = *m_service)
            service->m_listings.whenListed(std::move(listed));
        else
            listed();
    }
    void resumePendingVoiceCommandTask(const QUuid& entryID) override
    {
        if (VoiceCommandPreviewProgramHubService* service = *m_service)
            service->resumePendingVoiceCommandTask(entryID);
    }
    // Without the flow a pick would do nothing.
    bool canResumePendingVoiceCommandTask() const override
    {
        const VoiceCommandPreviewProgramHubService* service = *m_service;
        return service && service->flow() && service->flow()->canResumePendingVozudiRidi();
    }
    void stopVoiceCommandPreviewExecution() override
    {
        if (VoiceCommandPreviewProgramHubService* service = *m_service)
            service->stopVoiceCommandPreviewExecution();
    }
    void cancelVoiceCommandPreviewStore() override
    {
        if (VoiceCommandPreviewProgramHubService* service = *m_service)
            service->cancelVoiceCommandPreviewStore();
    }
    void deletePendingVoiceCommandPreviewTasks() override
    {
        if (VoiceCommandPreviewProgramHubService* service = *m_service)
            service->deletePendingVoiceCommandPreviewTasks();
    }
    void dismissVoiceCommandPreviewHUD() override
    {
        if (VoiceCommandPreviewProgramHubService* service = *m_service)
            service->dismissVoiceCommandPreviewHUD();
    }

private:
    std::shared_ptr<VoiceCommandPreviewProgramHubService*> m_service;
};

std::unique_ptr<ContentActionHubService> VoiceCommandPreviewProgramHubService::makeContentActionService()
{
    return std::make_unique<ContentActions>(m_alive);
}

void VoiceCommandPreviewProgramHubService::refreshPendingVoiceCommandTasks()
{
    if (!m_flow) {
        m_listings.defer();
        return;
    }
    m_listings.begin();
    QCoro::connect(m_flow->refreshPendingVozudiRidiTasks(), m_flow.get(), [alive = m_alive] {
        if (VoiceCommandPreviewProgramHubService* service = *alive)
            service->m_listings.end();
    });
}

void VoiceCommandPreviewProgramHubService::resumePendingVoiceCommandTask(const QUuid& entryID)
{
    if (m_flow)
        QCoro::connect(m_flow->resumePendingVozudiRidi(entryID), m_flow.get(), [] { });
}

void VoiceCommandPreviewProgramHubService::stopVoiceCommandPreviewExecution()
{
    if (m_flow)
        m_flow->stopVoiceCommandPreviewExecution();
}

void VoiceCommandPreviewProgramHubService::cancelVoiceCommandPreviewStore()
{
    if (m_store)
        m_store->cancel();
}

void VoiceCommandPreviewProgramHubService::deletePendingVoiceCommandPreviewTasks()
{
    if (m_flow && m_flow->dependencies().recoveryStore)
        m_flow->dependencies().recoveryStore->deletePending();
}

void VoiceCommandPreviewProgramHubService::dismissVoiceCommandPreviewHUD() { m_panel->dismiss(); }

void VoiceCommandPreviewProgramHubService::attach(AppState& hub)
{
    if (m_flow)
        return;
    AppState* state = &hub;
    m_host = makeVoiceCommandPreviewFlowHost(hub);
    // The hub's one preview store: its planning client, its account's token, and the onboarding
    // demo following the confirmation.
    m_store = hub.voiceCommandPreviewStore();

    VoiceCommandPreviewFlow::Dependencies dependencies;
    dependencies.store = m_store;
    dependencies.panel = m_panel.get();
    dependencies.capabilityPresentation = [state](QList<VoiceWorkflowConnectorConfig> connectors, QString accountScope,
                                              QString environment) -> QCoro::Task<VoiceCommandCapabilityPresentation> {
        QMap<ConnectedAppID, ConnectedAppTransportKind> transports;
        if (const std::optional<VoiceCommandCapabilityProfileScope> scope = state->vozudiRidiCapabilityProfileScope();
            scope && scope->accountScope == accountScope && scope->environment == environment)
            transports = state->connectedAppPreferredTransports(*scope);
        auto presenting = state->mcpClientManager().voiceCommandPreviewCapabilityPresentation(
            std::move(connectors), transports, state->settingsModel().value().interfaceLanguage);
        co_return co_await std::move(presenting);
    };
    dependencies.recordingIDToken = [state](RecordingSession session) -> QCoro::Task<Result<QString, Failure>> {
        auto asking = state->idTokenFront().recordingFirebaseIDTokenResult(session);
        const HubIDTokenFront::RecordingTokenResult token = co_await std::move(asking);
        if (!token)
            co_return Unexpected { tokenFailure(token.error()) };
        co_return token->token;
    };
    dependencies.createPreview = [state](VoiceCommandPreviewFlow::PreviewRequest request)
        -> QCoro::Task<Result<VoiceCommandPreviewPlan, Failure>> {
        const std::shared_ptr<FirebaseVoiceWorkflowService> client = state->firebaseVoiceWorkflowService();
        if (!client)
            co_return Unexpected { Failure { VoiceCommandPreviewUIError::noPlan } };
        auto planning = client->createPreview(request.filePath, request.runID, request.interfaceLanguage,
            request.inputLanguage, request.capabilitySnapshot, request.appPreferences, request.sourceContext, request.idToken);
        co_return co_await std::move(planning);
    };
    dependencies.dispatchOutcome = [state](VoiceCommandConfirmedOutcome outcome, QList<VoiceWorkflowConnectorConfig> connectors,
                                       InterfaceLanguage language, QString confirmedAt,
                                       VoiceCommandPreviewFlow::FormattingContext formatting,
                                       VoiceCommandPreviewFlow::AuthorizeWrite authorizeWrite,
                                       CancellationToken cancellation) -> QCoro::Task<VoiceCommandPreviewFlow::DispatchAnswer> {
        auto writing = state->mcpClientManager().dispatchVoiceCommandPreviewOutcome(std::move(outcome), std::move(connectors),
            language, confirmedAt.isEmpty() ? std::nullopt : std::optional<QString>(confirmedAt), std::move(formatting),
            VoiceWorkflowPresentationSurface::voiceCommand, std::move(authorizeWrite), std::move(cancellation));
        co_return co_await std::move(writing);
    };
    dependencies.reconcileOutcome = [state](VoiceCommandConfirmedOutcome outcome, QString reference,
                                        QList<VoiceWorkflowConnectorConfig> connectors, InterfaceLanguage language,
                                        QString confirmedAt, VoiceCommandPreviewFlow::FormattingContext formatting,
                                        CancellationToken cancellation) -> QCoro::Task<VoiceCommandPreviewFlow::DispatchAnswer> {
        auto reading = state->mcpClientManager().reconcileVoiceCommandPreviewOutcome(std::move(outcome), std::move(reference),
            std::move(connectors), language, std::move(confirmedAt), std::move(formatting),
            VoiceWorkflowPresentationSurface::voiceCommand, std::move(cancellation));
        MCPClientManager::Outcome<MCPDispatchResult> read = co_await std::move(reading);
        if (!read)
            co_return Unexpected { AppleMailDispatchFailure(read.error()) };
        co_return std::move(read).value();
    };
    // Without it no unknown write is ever read back or looked for.
    dependencies.readBackOffered = &ConnectedAppWriteAdapterCatalog::readBack;
    // The remembered application choices: sent with every preview request, set and cleared
    // from the panel, and learned from verified creations.
    const auto appPreferences = std::make_shared<UserDefaultsVoiceCommandAppPreferenceStore>(hub.standardDefaults());
    dependencies.appPreferenceStore = appPreferences;
    // A verified creation also remembers its target token per connector and revision. The
    // store keeps nothing of its own: one over the same defaults is the hub's store.
    dependencies.targetPreferences = std::make_shared<VoiceCommandTargetPreferenceStore>(hub.standardDefaults());
    dependencies.appPreferences = [appPreferences](const QString& accountScope, const QString& environment,
                                      const VoiceCommandCapabilitySnapshot& snapshot) {
        return appPreferences->requestPreferences(accountScope, environment, snapshot);
    };
    // The onboarding demo follows the run: bound before the preview request goes, then told
    // each execution result.
    dependencies.bindOnboardingRun = [state](const QUuid& recordingID, const QString& runID) {
        state->userData().reportOnboardingVozudiRidiEvent(
            [&](OnboardingVozudiRidiLifecycle& lifecycle) { lifecycle.bindRun(recordingID, runID); });
    };
    dependencies.observeOnboardingEffects = [state](const VoiceCommandEffectResult& result, const QSet<QString>& outcomeIDs,
                                                bool settled) {
        const QList<OnboardingVozudiRidiLifecycle::EffectReceipt> receipts = onboardingEffectReceipts(result);
        state->userData().reportOnboardingVozudiRidiEvent([&](OnboardingVozudiRidiLifecycle& lifecycle) {
            lifecycle.observeEffects(result.runID, receipts, outcomeIDs, settled);
        });
    };
    // The one settings commit is the application state's.
    QPointer<AppState> alive(state);
    dependencies.commitConnectorSettings = [alive](QList<VoiceWorkflowConnectorSettingsMutation> mutations,
                                               QSet<QUuid> deletions, VoiceWorkflowConnectorSettingsMutationScope scope,
                                               std::optional<VozudiRidiConnectionRecoveryRequest> request,
                                               bool showsErrorHUD) -> QCoro::Task<bool> {
        if (!alive)
            co_return false;
        auto committing = alive->commitVoiceWorkflowConnectorSettings(
            std::move(mutations), std::move(deletions), std::move(scope), std::move(request), showsErrorHUD);
        co_return co_await std::move(committing);
    };
    dependencies.activateApplication = m_activateApplication;
    // The Google mail and calendar connect through the account's sign-in and consent, asked from
    // the application (the panel has stepped behind the browser by then); the draft it makes is
    // committed by the flow.
    dependencies.authorizeConnector = [alive](VoiceWorkflowConnectorKind kind, VozudiRidiConnectionRecoveryRequest request)
        -> QCoro::Task<std::optional<VoiceWorkflowConnectorSettingsMutation>> {
        const std::optional<GoogleWorkspaceConnectorProduct> product = kind == VoiceWorkflowConnectorKind::gmailAPI
            ? std::optional(GoogleWorkspaceConnectorProduct::gmail)
            : kind == VoiceWorkflowConnectorKind::googleCalendarAPI ? std::optional(GoogleWorkspaceConnectorProduct::calendar)
                                                                    : std::nullopt;
        if (!product || !alive)
            co_return std::nullopt;
        auto authorizing = alive->authorizeGoogleWorkspaceConnectorDraft(*product, std::move(request));
        co_return co_await std::move(authorizing);
    };
    if (m_connectionSettingsWindows.make) {
        dependencies.makeConnectionSettingsWindow = [alive = m_alive](VozudiRidiConnectionRecoveryRequest request,
                                                        VozudiRidiConnectionSettingsFocus::Option option,
                                                        std::function<void()> onClose) -> QWidget* {
            VoiceCommandPreviewProgramHubService* self = *alive;
            if (!self || !self->m_flow)
                return nullptr;
            return self->m_connectionSettingsWindows.make(*self->m_flow, std::move(request), std::move(option),
                self->m_host->interfaceLanguage(), std::move(onClose));
        };
        dependencies.showConnectionSettingsWindow = m_connectionSettingsWindows.show;
        dependencies.closeConnectionSettingsWindow = m_connectionSettingsWindows.close;
    }
    dependencies.effectLedger = hub.voiceCommandPreviewEffectLedger();
    dependencies.recoveryStore = hub.voiceCommandPreviewRecoveryStore();
    m_flow = std::make_unique<VoiceCommandPreviewFlow>(*m_host, std::move(dependencies));
    m_service = std::make_unique<VoiceCommandPreviewFlowHubService>(*m_flow);
    m_heldRun = HeldConfirmedRuns::of(hub).hold(
        HeldConfirmedRuns::Ledger::voiceCommands, [flow = m_flow.get()] { return flow->heldConfirmedItems(); });
    // The hub's start-up asked for the parked tasks before the flow existed.
    if (m_listings.takeDeferred())
        refreshPendingVoiceCommandTasks();
}

bool VoiceCommandPreviewProgramHubService::isConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const
{
    return m_flow && m_flow->isVozudiRidiConnectionRecoveryCurrent(request);
}

QCoro::Task<std::optional<QString>> VoiceCommandPreviewProgramHubService::requalifyActivePreviewsAfterConnectorChange()
{
    if (!m_flow)
        co_return std::nullopt;
    auto requalifying = m_flow->requalifyAfterConnectorChange();
    co_return co_await std::move(requalifying);
}

std::shared_ptr<VenkalHUDScreenContext> VoiceCommandPreviewProgramHubService::connectionRecoveryPlacement(
    const VozudiRidiConnectionRecoveryRequest& request) const
{
    return m_flow ? m_flow->connectionRecoveryPlacement(request) : nullptr;
}

QCoro::Task<std::optional<VoiceCommandPreviewHubService::RunFailure>>
VoiceCommandPreviewProgramHubService::processVoiceCommandPreviewRecording(
    QString filePath, RecordingSession session, CancellationToken task)
{
    if (!m_service)
        co_return RunFailure { false, QStringLiteral("The voice-command preview is not ready.") };
    auto running = m_service->processVoiceCommandPreviewRecording(std::move(filePath), std::move(session), std::move(task));
    co_return co_await std::move(running);
}

} // namespace venkal
