#pragma once

#include "account/signin/firebase_authenticated_user.h"
#include "insertion/observation/correction_observation_cancellation_reason.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/storage/firebase_local_data_scope.h"
#include "app/recording/voice_processing_cancellation_source.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

class HubAccountState;
class HubPanelState;
class HubRecordingState;
class HubUserDataState;

// The hub's account change: when the account it works for is replaced, the old account's work
// is ended, the account-scoped stores are pointed at the new account's data namespace, what
// the user sees is reloaded and the per-account background work starts again.
//
// It runs synchronously on the GUI thread, in one pass that never waits: two changes never
// interleave. The hub owns one instance made over its four state sections; every step that
// reaches beyond them goes through `Host`, which the hub implements.
class HubAccountChange {
public:
    // What the account change asks of the rest of the hub, named as the hub's own operations.
    // Every call is synchronous and cannot fail.
    class Host {
    public:
        virtual ~Host() = default;

        // ---- What the change reads

        // Test in internal test mode, live otherwise.
        virtual FirebaseLocalDataEnvironment firebaseLocalDataEnvironment() const = 0;
        virtual std::optional<QString> firebaseDataNamespace() const = 0;
        virtual bool isRecording() const = 0;
        // The application is the desktop's foreground application.
        virtual bool isApplicationActive() const = 0;
        virtual QString installationIdentifier() = 0;

        // ---- Ending the old account's work

        // Stops any read-aloud of a learning card.
        virtual void stopLearningCardSpeech() = 0;
        // Ends the pending learning-card work of every history entry.
        virtual void invalidateLearningCardRequests() = 0;
        // Returns whether a panel scope was active; the change does not use the answer.
        virtual bool cancelHUDProcessingCancellationScopeIfNeeded() = 0;
        // Cancels the running custom-assistant synchronisation, when there is one, and forgets it.
        virtual void cancelRemoteAgentSyncTask() = 0;
        virtual void hideSmartTranslateHUD() = 0;
        virtual void resetDiscoverStateForAccountChange() = 0;
        virtual void cancelRecording() = 0;
        virtual void cancelBenchmarkRecording() = 0;
        virtual void cancelCorrectionLearningRuntime(
            CorrectionObservationCancellationReason reason, bool clearsCandidate)
            = 0;
        virtual void invalidatePendingContentActionsForSessionChange() = 0;
        virtual void invalidatePendingVoiceWorkflowForSessionChange() = 0;
        virtual void reconcileInterruptedVoiceWorkflowRunsForSessionChange() = 0;
        // The voice-processing cancellations' cancel: nothing for none or an unknown task.
        virtual void cancelVoiceProcessing(const std::optional<QUuid>& taskID, VoiceProcessingCancellationSource source)
            = 0;
        virtual void stopVoiceCommandPreviewExecution() = 0;
        virtual void resetCastCoordinator() = 0;
        // Cancels the voice-command preview session.
        virtual void cancelVoiceCommandPreviewStore() = 0;
        // Deletes the parked voice-command tasks from the preview recovery store.
        virtual void deletePendingVoiceCommandPreviewTasks() = 0;
        virtual void dismissVoiceCommandPreviewHUD() = 0;

        // ---- Adopting the new account

        virtual void refreshTelemetryContext() = 0;
        virtual void setFirebaseDataNamespace(const std::optional<QString>& value) = 0;
        virtual void scheduleRemoteAgentSync() = 0;
        virtual void scheduleDiscoverStartupSyncIfNeeded() = 0;
        virtual void cancelResultTimeWritebackIfNeeded(const std::optional<QUuid>& sessionID, quint64 generation) = 0;
        virtual void uninstallVoiceCancellationHotkeyIfNeeded() = 0;
        // Points every account-scoped store at the scope.
        virtual void applyScopedFirebaseDataScope(const FirebaseLocalDataScope& scope) = 0;
        // Reloads every account-scoped value the user sees, carrying the onboarding decision of
        // `previous` over to a workspace that records none.
        virtual void reloadScopedUserData(const std::optional<ExpressionWorkspace>& previous) = 0;
        virtual void configureHotkeys(bool rebuildingModifierGestureMonitors) = 0;
        virtual void restoreRestartedContentActionUnknownOutcomeIfNeeded() = 0;
        virtual void refreshPendingVozudiRidiTasks() = 0;
        virtual void refreshPendingCastTasks() = 0;

        // ---- A guest in the place of a lost guest session
        // The data namespace of the guest whose data `user` took over (see GuestDataSuccession);
        // none for every other account.
        virtual std::optional<QString> guestPredecessorNamespace(const std::optional<FirebaseAuthenticatedUser>&) const
        {
            return std::nullopt;
        }
        // Notes the account now worked for; true when it is a guest that has just taken over
        // the data of the guest before it.
        virtual bool noteAdoptedAccount(const std::optional<FirebaseAuthenticatedUser>&) { return false; }
        // The assistants taken over from the lost guest are not on the new guest's backend: they
        // are uploaded as new there, never updated, deleted or removed here for being absent.
        virtual void detachTakenOverAssistantsFromLostAccount() { }
    };

    // The two decisions every account change is made of, taken before anything changes.
    struct Decision {
        FirebaseLocalDataScope scope;
        // Nobody was signed in and a guest account arrives: the account period, the text busy
        // owner, the panel scope, the assistant synchronisation and the workflow projections
        // are left as they are, since nothing of another account can be running.
        bool isFirstGuestAdoption = false;
        // The new account's namespace differs from the current one (two absent ones are equal).
        bool namespaceChanges = false;
        // A guest in the place of the guest the hub worked for, whose session was lost: the
        // same person, so the work under way goes on (the dictation that met the refusal is
        // sent again under the new session) and the data scope reads the old one's forward.
        bool isGuestRenewal = false;

        // Nothing of another person can be running: the work under way is kept.
        bool keepsWorkInProgress() const { return isFirstGuestAdoption || isGuestRenewal; }
    };

    HubAccountChange(HubAccountState& account, HubUserDataState& userData, HubRecordingState& recording,
        HubPanelState& panel, Host& host);

    HubAccountChange(const HubAccountChange&) = delete;
    HubAccountChange& operator=(const HubAccountChange&) = delete;

    // `predecessorNamespace`: the namespace of the guest whose data `user` takes over, if any.
    static Decision decide(const std::optional<FirebaseAuthenticatedUser>& user,
        const std::optional<QString>& currentNamespace, FirebaseLocalDataEnvironment environment,
        const std::optional<QString>& predecessorNamespace = std::nullopt);

    // Adopts the account (none when signed out). Applying the account the hub already works
    // for again, or a guest account linked to a provider that keeps its uid, only rebinds the
    // account's identity and restarts the two background synchronisations: nothing is
    // cancelled or reloaded.
    void handleFirebaseSessionChange(const std::optional<FirebaseAuthenticatedUser>& user);

    // Adopts the account the program started with, read from the secret service after the
    // start-up bound the data scope without it: the account-scoped stores are pointed at its
    // namespace and what the user sees is reloaded, but no work is ended, since none of another
    // account ran. The start-up's own account steps (recovery, parked tasks) follow it there.
    void adoptStartupAccount(const std::optional<FirebaseAuthenticatedUser>& user);

    // Ends the old account's custom-assistant synchronisation: the full synchronisation, each
    // assistant's upload (raising its revision, so that a late result is dropped) and each
    // delete request.
    void cancelCustomAgentRemoteWorkForAccountChange();

private:
    void endOldAccountWork(const Decision& decision);
    void adoptAccount(const std::optional<FirebaseAuthenticatedUser>& user, const Decision& decision);
    void switchAccountData(const Decision& decision, bool tookOverGuestData);
    Decision decideFor(const std::optional<FirebaseAuthenticatedUser>& user) const;
    void restartBackgroundSynchronisation();

    HubAccountState& m_account;
    HubUserDataState& m_userData;
    HubRecordingState& m_recording;
    HubPanelState& m_panel;
    Host& m_host;
};

} // namespace venkal
