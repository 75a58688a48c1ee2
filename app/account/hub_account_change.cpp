#include "app/account/hub_account_change.h"

#include "account/admission/broker/agent_runtime_admission.h"
#include "app/account/hub_account_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"

namespace venkal {

HubAccountChange::HubAccountChange(HubAccountState& account, HubUserDataState& userData, HubRecordingState& recording,
    HubPanelState& panel, Host& host)
    : m_account(account), m_userData(userData), m_recording(recording), m_panel(panel), m_host(host)
{ }

HubAccountChange::Decision HubAccountChange::decide(const std::optional<FirebaseAuthenticatedUser>& user,
    const std::optional<QString>& currentNamespace, FirebaseLocalDataEnvironment environment,
    const std::optional<QString>& predecessorNamespace)
{
    Decision decision;
    decision.scope = FirebaseLocalDataScope::resolve(user ? std::optional(user->uid) : std::nullopt, environment);
    // Decided from the namespace alone, never from the provider, the e-mail or the guest flag:
    // a guest linked to a provider keeps its uid and so keeps its data.
    decision.isFirstGuestAdoption = !currentNamespace && user && user->isAnonymous;
    decision.namespaceChanges = decision.scope.currentNamespace != currentNamespace;
    if (predecessorNamespace && decision.scope.currentNamespace && user && user->isAnonymous) {
        decision.scope.migrationSourceNamespace = predecessorNamespace;
        decision.isGuestRenewal = currentNamespace == predecessorNamespace;
    }
    return decision;
}

HubAccountChange::Decision HubAccountChange::decideFor(const std::optional<FirebaseAuthenticatedUser>& user) const
{
    return decide(user, m_host.firebaseDataNamespace(), m_host.firebaseLocalDataEnvironment(),
        m_host.guestPredecessorNamespace(user));
}

void HubAccountChange::handleFirebaseSessionChange(const std::optional<FirebaseAuthenticatedUser>& user)
{
    const bool tookOverGuestData = m_host.noteAdoptedAccount(user);
    const Decision decision = decideFor(user);
    if (decision.namespaceChanges)
        endOldAccountWork(decision);
    adoptAccount(user, decision);
    if (!decision.namespaceChanges) {
        restartBackgroundSynchronisation();
        return;
    }
    switchAccountData(decision, tookOverGuestData);
}

void HubAccountChange::adoptStartupAccount(const std::optional<FirebaseAuthenticatedUser>& user)
{
    const bool tookOverGuestData = m_host.noteAdoptedAccount(user);
    const Decision decision = decideFor(user);
    // A start the person began before the stored session was read is theirs under the account
    // this run started with: it goes on under it, as its own check compares the namespace it is
    // for with the account's (left as it was, it would end without a word).
    if (decision.namespaceChanges && m_recording.recordingStartupID())
        m_recording.setRecordingStartupNamespace(decision.scope.currentNamespace);
    adoptAccount(user, decision);
    if (decision.namespaceChanges) {
        m_host.applyScopedFirebaseDataScope(decision.scope);
        // The signed-out workspace the start read meanwhile was nobody's: its onboarding decision
        // is not carried over, which would end the setup the account's own workspace has open.
        m_host.reloadScopedUserData(std::nullopt);
        m_host.configureHotkeys(false);
    }
    // Also when the start already worked on this account's data while its session was read.
    if (tookOverGuestData)
        m_host.detachTakenOverAssistantsFromLostAccount();
    restartBackgroundSynchronisation();
}

void HubAccountChange::endOldAccountWork(const Decision& decision)
{
    m_host.stopLearningCardSpeech();
    m_host.invalidateLearningCardRequests();

    if (!decision.keepsWorkInProgress()) {
        m_account.renewAgentAccountGeneration();
        m_recording.clearAgentTextBusyOwner();
        (void)m_host.cancelHUDProcessingCancellationScopeIfNeeded();
        cancelCustomAgentRemoteWorkForAccountChange();
    } else if (decision.isGuestRenewal) {
        // What was on its way to the lost session's backend is not the new session's to finish.
        cancelCustomAgentRemoteWorkForAccountChange();
    }

    m_recording.replaceAudioAccountGeneration();

    if (m_panel.writingCheckResult())
        m_host.hideSmartTranslateHUD();
    m_panel.clearWritingCheckResult();

    m_host.resetDiscoverStateForAccountChange();

    // A recording that already runs is the old account's as much as one still starting: left
    // alone, it would be processed and delivered under the new account. On a first guest
    // adoption there was no old account: the recording in progress is the one whose token
    // request made the guest, and it goes on under it; a renewed guest is the same person.
    const bool keepsRecordingInProgress = decision.keepsWorkInProgress();
    if (!keepsRecordingInProgress) {
        if (m_recording.recordingStartupID() || m_recording.session() || m_host.isRecording())
            m_host.cancelRecording();
        if (m_recording.benchmarkStartupID())
            m_host.cancelBenchmarkRecording();
    } else if (m_recording.recordingStartupID()) {
        // A start still in progress goes on under the account it is kept for: its own check
        // compares the namespace it is for with the account's.
        m_recording.setRecordingStartupNamespace(decision.scope.currentNamespace);
    }

    m_host.cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason::stale, true);

    m_panel.replaceVoiceWorkflowSessionGeneration();

    m_host.invalidatePendingContentActionsForSessionChange();
    m_host.invalidatePendingVoiceWorkflowForSessionChange();
    m_host.reconcileInterruptedVoiceWorkflowRunsForSessionChange();

    if (!keepsRecordingInProgress) {
        m_host.cancelVoiceProcessing(
            m_recording.voiceProcessingTaskID(), VoiceProcessingCancellationSource::identityChanged);
    }

    m_account.invalidateAllRecordingAdmissions();

    if (!keepsRecordingInProgress)
        m_recording.cancelRecordingIDTokenTasks();

    if (const std::optional<HubTaskHandle>& execution = m_panel.activeVoiceCommandPreviewExecutionTask())
        execution->cancel();
    m_host.stopVoiceCommandPreviewExecution();
    m_panel.replaceVoiceCommandPreviewLifecycleGeneration();
    m_panel.setActiveVoiceCommandPreviewExecutionTask(std::nullopt);
    m_panel.clearActiveVoiceCommandPreviewExecutionGeneration();

    m_panel.replaceCastSourceCaptureGeneration();
    m_host.resetCastCoordinator();
    m_host.cancelVoiceCommandPreviewStore();
    m_host.deletePendingVoiceCommandPreviewTasks();
    m_panel.clearPendingVozudiRidiTasks();
    m_panel.clearPendingVozudiRidiRecoveryReadFailed();

    m_host.dismissVoiceCommandPreviewHUD();
}

void HubAccountChange::adoptAccount(const std::optional<FirebaseAuthenticatedUser>& user, const Decision& decision)
{
    // Always stored: a guest just linked to a provider keeps its namespace but now carries
    // its e-mail and no guest flag.
    m_account.setFirebaseAuthenticatedUser(user);

    const std::optional<QString>& dataNamespace = decision.scope.currentNamespace;
    AgentRuntimeAdmission* admission
        = m_account.hasAdmissionImplementation() ? &m_account.agentRuntimeAdmission() : nullptr;
    if (admission)
        admission->updateIdentity(dataNamespace, m_host.installationIdentifier());

    m_host.refreshTelemetryContext();
    m_host.setFirebaseDataNamespace(dataNamespace);

    if (!admission)
        return;
    const bool authorityNeeded = m_host.isApplicationActive() || m_host.isRecording()
        || m_recording.isBenchmarkRecording() || m_recording.isBusy();
    admission->setAuthorityLifecycleActive(authorityNeeded);
    admission->refreshAuthorityInBackground();
}

void HubAccountChange::switchAccountData(const Decision& decision, bool tookOverGuestData)
{
    if (!decision.keepsWorkInProgress())
        m_panel.emptyHomeWorkflowActivityProjectionTracker();

    // The first guest's own dictation keeps its processing and delivery (see above).
    const bool keepsRecordingInProgress = decision.keepsWorkInProgress();
    if (!keepsRecordingInProgress) {
        if (const std::optional<RecordingSession>& delivery = m_recording.pendingVoiceDeliverySession())
            m_host.cancelResultTimeWritebackIfNeeded(delivery->id, delivery->writebackGeneration);
    }

    m_host.invalidateLearningCardRequests();

    if (!keepsRecordingInProgress) {
        m_recording.clearVoiceProcessingTask();
        m_recording.cancelRecordingAutoStopMonitors();
        m_host.uninstallVoiceCancellationHotkeyIfNeeded();
    }

    m_recording.clearLastDictationTexts();

    // The old account's workspace carries its onboarding decision over to a new account's
    // workspace that has none.
    const ExpressionWorkspace previous = m_userData.workspace();
    m_host.applyScopedFirebaseDataScope(decision.scope);
    m_host.reloadScopedUserData(previous);
    if (tookOverGuestData)
        m_host.detachTakenOverAssistantsFromLostAccount();

    m_host.configureHotkeys(false);
    m_host.restoreRestartedContentActionUnknownOutcomeIfNeeded();
    m_host.refreshPendingVozudiRidiTasks();
    m_host.refreshPendingCastTasks();
    restartBackgroundSynchronisation();
}

void HubAccountChange::restartBackgroundSynchronisation()
{
    m_host.scheduleRemoteAgentSync();
    m_host.scheduleDiscoverStartupSyncIfNeeded();
}

void HubAccountChange::cancelCustomAgentRemoteWorkForAccountChange()
{
    m_host.cancelRemoteAgentSyncTask();
    m_userData.cancelCustomAgentRemoteSyncTasks();
    m_userData.cancelCustomAgentRemoteDeleteTasks();
}

} // namespace venkal
