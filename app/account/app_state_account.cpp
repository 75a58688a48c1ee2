// The hub's account: the sign-in service's account adopted at start-up and on every change,
// the account-scoped stores pointed at its data namespace, and the reload of what the user
// sees from them.

#include "app/hub/app_state.h"

#include "account/signin/firebase_auth_service.h"
#include "account/signin/installation_identity_store.h"
#include "app/settings/builtin_model_secrets.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/storage/firebase_local_data_scope.h"
#include "app/shortcuts/hotkey_center.h"
#include "app/account/guest_data_succession.h"
#include "app/account/hub_account_change.h"
#include "app/account/hub_account_state.h"
#include "app/account/hub_id_token_front.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/home/home_scoped_data.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/scoped_user_data_reload.h"
#include "app/settings/settings_model.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "platform/system/files/user_defaults.h"

#include <QPointer>

namespace venkal {

namespace {

FirebaseLocalDataEnvironment currentDataEnvironment()
{
    return VenkalRuntimeFeatures::internalTestMode() ? FirebaseLocalDataEnvironment::test
                                                     : FirebaseLocalDataEnvironment::live;
}

} // namespace

// The account change's reach beyond the hub's sections: each step goes to the hub or to the
// feature that owns it; a feature this build does not have has nothing to end.
class AppState::AccountChangeHost final : public HubAccountChange::Host {
public:
    explicit AccountChangeHost(AppState& hub)
        : m_hub(hub)
        , m_succession(hub.m_environment.defaults)
    {
    }

    const GuestDataSuccession& succession() const { return m_succession; }

    FirebaseLocalDataEnvironment firebaseLocalDataEnvironment() const override { return currentDataEnvironment(); }
    std::optional<QString> firebaseDataNamespace() const override { return m_hub.firebaseDataNamespace(); }
    bool isRecording() const override { return m_hub.isRecording(); }
    bool isApplicationActive() const override { return m_hub.isApplicationActive(); }
    QString installationIdentifier() override { return m_hub.installationIdentityStore().installationIdentifier(); }

    void stopLearningCardSpeech() override
    {
        if (auto* learning = services().learning.get())
            learning->stopLearningCardSpeech();
    }
    void invalidateLearningCardRequests() override { m_hub.invalidateLearningCardRequests(std::nullopt); }
    bool cancelHUDProcessingCancellationScopeIfNeeded() override
    {
        auto* control = services().recordingControl.get();
        return control && control->cancelHUDProcessingCancellationScopeIfNeeded();
    }
    void cancelRemoteAgentSyncTask() override { m_hub.cancelRemoteAgentSyncTask(); }
    void hideSmartTranslateHUD() override
    {
        if (auto* panels = services().panels.get())
            panels->hideSmartTranslateHUD();
    }
    void resetDiscoverStateForAccountChange() override
    {
        if (auto* catalog = services().catalog.get())
            catalog->resetDiscoverStateForAccountChange();
    }
    void cancelRecording() override
    {
        if (auto* control = services().recordingControl.get())
            control->endRecordingForAccountChange();
    }
    void cancelBenchmarkRecording() override
    {
        if (auto* diagnostics = services().diagnostics.get())
            diagnostics->cancelBenchmarkRecording();
    }
    void cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason reason, bool clearsCandidate) override
    {
        if (auto* learning = services().learning.get())
            learning->cancelCorrectionLearningRuntime(reason, clearsCandidate);
    }
    void invalidatePendingContentActionsForSessionChange() override
    {
        if (auto* contentActions = services().contentActions.get())
            contentActions->invalidatePendingContentActionsForSessionChange();
    }
    void invalidatePendingVoiceWorkflowForSessionChange() override
    {
        if (auto* workflows = services().voiceWorkflows.get())
            workflows->invalidatePendingVoiceWorkflowForSessionChange();
    }
    void reconcileInterruptedVoiceWorkflowRunsForSessionChange() override
    {
        if (auto* workflows = services().voiceWorkflows.get())
            workflows->reconcileInterruptedVoiceWorkflowRunsForSessionChange();
    }
    void cancelVoiceProcessing(const std::optional<QUuid>& taskID, VoiceProcessingCancellationSource source) override
    {
        if (auto* control = services().recordingControl.get())
            control->cancelVoiceProcessing(taskID, source);
    }
    void stopVoiceCommandPreviewExecution() override
    {
        if (auto* contentActions = services().contentActions.get())
            contentActions->stopVoiceCommandPreviewExecution();
    }
    void resetCastCoordinator() override
    {
        if (auto* contentActions = services().contentActions.get())
            contentActions->resetCastCoordinator();
    }
    void cancelVoiceCommandPreviewStore() override
    {
        if (auto* contentActions = services().contentActions.get()) {
            m_hub.noteVoiceCommandPreviewStoreWillChange();
            contentActions->cancelVoiceCommandPreviewStore();
        }
    }
    void deletePendingVoiceCommandPreviewTasks() override
    {
        if (auto* contentActions = services().contentActions.get())
            contentActions->deletePendingVoiceCommandPreviewTasks();
    }
    void dismissVoiceCommandPreviewHUD() override
    {
        if (auto* contentActions = services().contentActions.get())
            contentActions->dismissVoiceCommandPreviewHUD();
    }

    void refreshTelemetryContext() override { m_hub.refreshTelemetryContext(); }
    void setFirebaseDataNamespace(const std::optional<QString>& value) override
    {
        m_hub.setFirebaseDataNamespace(value);
    }
    void scheduleRemoteAgentSync() override { m_hub.scheduleRemoteAgentSync(); }
    void scheduleDiscoverStartupSyncIfNeeded() override
    {
        if (auto* catalog = services().catalog.get())
            catalog->scheduleDiscoverStartupSyncIfNeeded();
    }
    void cancelResultTimeWritebackIfNeeded(const std::optional<QUuid>& sessionID, quint64 generation) override
    {
        if (auto* control = services().recordingControl.get())
            control->cancelResultTimeWritebackIfNeeded(sessionID, generation);
    }
    void uninstallVoiceCancellationHotkeyIfNeeded() override
    {
        const std::optional<quint32> identifier = m_hub.recording().takeVoiceCancellationHotkeyID();
        if (identifier && services().hotkeys)
            services().hotkeys->removeTransientHotkey(*identifier);
    }
    void applyScopedFirebaseDataScope(const FirebaseLocalDataScope& scope) override
    {
        m_hub.applyScopedFirebaseDataScope(scope);
    }
    void reloadScopedUserData(const std::optional<ExpressionWorkspace>& previous) override
    {
        m_hub.reloadScopedUserData(previous);
    }
    void configureHotkeys(bool rebuildingModifierGestureMonitors) override
    {
        m_hub.configureHotkeys(rebuildingModifierGestureMonitors);
    }
    void restoreRestartedContentActionUnknownOutcomeIfNeeded() override
    {
        if (auto* contentActions = services().contentActions.get())
            contentActions->restoreRestartedUnknownOutcomeIfNeeded();
    }
    void refreshPendingVozudiRidiTasks() override
    {
        if (auto* contentActions = services().contentActions.get())
            contentActions->refreshPendingVoiceCommandTasks();
    }
    void refreshPendingCastTasks() override
    {
        if (auto* contentActions = services().contentActions.get())
            contentActions->refreshPendingCastTasks();
    }

    std::optional<QString> guestPredecessorNamespace(const std::optional<FirebaseAuthenticatedUser>& user) const override
    {
        if (!user || !user->isAnonymous)
            return std::nullopt;
        const std::optional<QString> before = m_succession.predecessor(user->uid);
        return before ? FirebaseLocalDataScope::resolve(*before, currentDataEnvironment()).currentNamespace : std::nullopt;
    }
    bool noteAdoptedAccount(const std::optional<FirebaseAuthenticatedUser>& user) override
    {
        return m_succession.noteAdopted(user);
    }
    void detachTakenOverAssistantsFromLostAccount() override
    {
        ExpressionWorkspace workspace = m_hub.m_userData->workspace();
        bool changed = !workspace.pendingRemoteDeletedAgentIDs.isEmpty();
        // Removals owed to the lost session's backend can never be made there.
        workspace.pendingRemoteDeletedAgentIDs.clear();
        for (ExpressionAgent& agent : workspace.agents) {
            if (agent.isBuiltIn || agent.origin == ExpressionAgentOrigin::officialAgent
                || agent.remoteSyncState == ExpressionAgentRemoteSyncState::localOnly)
                continue;
            agent.remoteSyncState = ExpressionAgentRemoteSyncState::localOnly;
            changed = true;
        }
        if (changed)
            m_hub.m_userData->setWorkspace(workspace);
    }

private:
    HubServices& services() { return m_hub.m_services; }

    AppState& m_hub;
    GuestDataSuccession m_succession;
};

void AppState::AccountChangeHostDeleter::operator()(AccountChangeHost* host) const
{
    delete host;
}

void AppState::makeAccountServices()
{
    m_installationIdentityStore = std::make_unique<InstallationIdentityStore>(m_environment.defaults,
        InstallationIdentityStore::standardDefaultsKey(), InstallationIdentityStore::standardService(),
        InstallationIdentityStore::standardAccount(), m_environment.secrets);
    // The secret item and the defaults copy meet when the secret service answers; until
    // then the defaults copy answers every request for the identifier.
    m_installationIdentityStore->synchronize();
    m_accountChangeHost.reset(new AccountChangeHost(*this));
    m_accountChange
        = std::make_unique<HubAccountChange>(*m_account, *m_userData, *m_recording, *m_panels, *m_accountChangeHost);

    if (auto* admission = m_services.admission.get()) {
        HubAccountState::AdmissionHooks hooks;
        hooks.makeAdmission = [admission] { return admission->makeAgentRuntimeAdmission(); };
        hooks.makeLifecycle = [admission](AgentRuntimeAdmission& owner, std::chrono::seconds validity) {
            return admission->makeRuntimeAdmissionLifecycle(owner, validity);
        };
        hooks.dataNamespace = [this] { return m_firebaseDataNamespace; };
        hooks.installationIdentifier = [this] { return m_installationIdentityStore->installationIdentifier(); };
        hooks.authorityEndpointText = [] { return BuiltinModelSecrets::expressionPolishAudioV2URL(); };
        hooks.authorityTokenProvider = m_idTokenFront->authorityTokenProvider();
        m_account->setAdmissionHooks(std::move(hooks));
    }
}

void AppState::bindAccountDataScope()
{
    // 19, 20: the sign-in service's state, then its subscriber, which holds the hub weakly.
    if (FirebaseAuthService* auth = m_environment.auth) {
        m_account->setFirebaseAuthAvailability(auth->availability());
        m_account->setFirebaseAuthenticatedUser(auth->currentUser());
        QPointer<AppState> weakSelf(this);
        auth->setOnSessionChange([weakSelf](const std::optional<FirebaseAuthenticatedUser>& user) {
            if (weakSelf)
                weakSelf->handleFirebaseSessionChange(user);
        });
    }
    // 21: the scope of the account already signed in, before any change can arrive.
    const std::optional<FirebaseAuthenticatedUser>& user = m_account->firebaseAuthenticatedUser();
    const bool tookOverGuestData = m_accountChangeHost->noteAdoptedAccount(user);
    // While the stored session's secret is read (the keyring's unlock prompt may stay up for
    // long), the window works on the data of the account it names, which is on disk, not in the
    // keyring: what the person changes meanwhile is the account's, and nothing is swapped away
    // from under them when the account comes back.
    std::optional<FirebaseAuthenticatedUser> scopeOwner = user;
    if (!scopeOwner && m_environment.auth)
        scopeOwner = m_environment.auth->storedSessionAccount();
    const FirebaseLocalDataScope scope = m_accountChangeHost->succession().scope(scopeOwner, currentDataEnvironment());
    setFirebaseDataNamespace(scope.currentNamespace);
    applyScopedFirebaseDataScope(scope);
    // The signed-out workspace read before the stored session's account was bound is nobody's:
    // its onboarding decision would end the setup that account's own workspace has open.
    const bool boundBeforeItsSessionIsRead = !user && scopeOwner;
    reloadScopedUserData(boundBeforeItsSessionIsRead ? std::nullopt : std::optional(m_userData->workspace()));
    if (tookOverGuestData)
        m_accountChangeHost->detachTakenOverAssistantsFromLostAccount();
}

std::optional<QString> AppState::guestPredecessorDataNamespace() const
{
    return m_accountChangeHost ? m_accountChangeHost->guestPredecessorNamespace(m_account->firebaseAuthenticatedUser())
                               : std::nullopt;
}

void AppState::handleFirebaseSessionChange(const std::optional<FirebaseAuthenticatedUser>& user)
{
    // The stored session read after the window came up is the account this run started with:
    // nothing of another account ran meanwhile, so nothing is ended.
    if (m_awaitingStartupAccount) {
        m_accountChange->adoptStartupAccount(user);
        return;
    }
    m_accountChange->handleFirebaseSessionChange(user);
}

void AppState::presentOfficialAgentMigrationNoticeIfNeeded(const ExpressionWorkspace& loaded)
{
    if (m_environment.defaults->boolValue(QStringLiteral("venkal.official-agent-migration-notice.v1")))
        return;
    const QSet<QUuid>& moved = built_in_expression_agent_kind::legacyOfficialMarketMovedIDs();
    for (const ExpressionAgent& agent : loaded.agents) {
        if (agent.isBuiltIn && moved.contains(agent.id)) {
            setShouldShowOfficialAgentMigrationNotice(true);
            return;
        }
    }
}

void AppState::reloadScopedUserData(const std::optional<ExpressionWorkspace>& previous)
{
    // Workspace, with the onboarding decision of the replaced one carried over.
    const ExpressionWorkspace loaded = m_workspaceStore->loadRaw().value_or(ExpressionWorkspace::defaultWorkspace());
    const ExpressionWorkspace refreshed
        = refreshedBuiltInWorkspace(loaded.normalized(), m_settingsModel->value().interfaceLanguage);
    m_userData->setWorkspace(scoped_user_data_reload::carryingOverOnboardingDecision(refreshed, previous));
    presentOfficialAgentMigrationNoticeIfNeeded(loaded);

    if (m_services.diagnostics)
        m_services.diagnostics->reloadScopedUsageStats();
    // Dictionary, correction evidence and dictionary learning; the learning service saves
    // the dictionary back when sorting changed it.
    if (m_services.learning)
        m_services.learning->reloadScopedUserData(m_environment.now());

    // The account change already ended every card request (and at start-up there is none).
    m_userData->forgetLearningCardOutcomes(std::nullopt);
    if (!m_services.home) {
        // Nothing of the account left behind is shown for the new one.
        m_userData->setExpressionAnalytics(ExpressionAnalyticsSnapshot::empty());
        m_userData->setHomeWorkflowActivitySnapshot(HomeWorkflowActivitySnapshot::empty());
    }
    // A History at its bound decodes on a worker; what is made of it waits for it.
    m_historyStore->loadInBackground([this](const QList<ExpressionHistoryEntry>& history) {
        setRecentExpressions(history);
        // Workflow activity, history repair, usage analytics and the retained inputs' savings.
        if (m_services.home) {
            const HomeScopedData home
                = m_services.home->reloadScopedUserData(recentExpressions(), m_userData->workspace());
            if (home.repairedHistory)
                storeRecentExpressions(*home.repairedHistory);
            m_userData->setExpressionAnalytics(home.expressionAnalytics);
            m_userData->setHomeWorkflowActivitySnapshot(home.workflowActivity);
        }
        noteHomeSavingsChanged();
    });
    // Nothing of the History left behind is shown, or changed, while the new one decodes.
    if (m_historyStore->isLoading())
        setRecentExpressions({});
}

void AppState::cancelRemoteAgentSyncTask()
{
    if (!m_remoteAgentSyncTask)
        return;
    m_remoteAgentSyncTask->cancel();
    if (m_services.assistants)
        m_services.assistants->cancelRemoteCustomAgentSync();
    m_remoteAgentSyncTask.reset();
    emit remoteAgentSyncTaskChanged();
}

} // namespace venkal
