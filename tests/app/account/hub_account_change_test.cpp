#include "app/account/hub_account_change.h"

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/admission/lifecycle/runtime_admission_lifecycle.h"
#include "app/account/hub_account_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "tests/support/fakes/fake_runtime_admission.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace venkal {
namespace {

QString text(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("none"));
}

QString text(const QUuid& value)
{
    return value.toString(QUuid::WithoutBraces);
}

// The broker and the lifecycle write what they are asked into the same log as the host.
using LoggingAdmission = testing::FakeRuntimeAdmission;
using LoggingLifecycle = testing::FakeRuntimeAdmissionLifecycle;

// Logs every call that leaves the sections, in order, and answers the hub's queries from
// plain fields. Like the hub's own operations, cancelling the recording ends it.
class LoggingHost final : public HubAccountChange::Host {
public:
    explicit LoggingHost(QStringList& log) : m_log(log) { }

    FirebaseLocalDataEnvironment environment = FirebaseLocalDataEnvironment::live;
    std::optional<QString> dataNamespace;
    bool recording = false;
    bool applicationActive = false;
    // Where the reload puts the new account's workspace.
    HubUserDataState* userData = nullptr;
    ExpressionWorkspace reloadedWorkspace;
    std::optional<FirebaseLocalDataScope> appliedScope;
    std::vector<std::optional<ExpressionWorkspace>> reloadedFrom;

    FirebaseLocalDataEnvironment firebaseLocalDataEnvironment() const override { return environment; }
    std::optional<QString> firebaseDataNamespace() const override { return dataNamespace; }
    bool isRecording() const override { return recording; }
    bool isApplicationActive() const override { return applicationActive; }
    QString installationIdentifier() override { return QStringLiteral("install-1"); }

    void stopLearningCardSpeech() override { m_log << QStringLiteral("speech.stop"); }
    void invalidateLearningCardRequests() override { m_log << QStringLiteral("learningCards.invalidate"); }
    bool cancelHUDProcessingCancellationScopeIfNeeded() override
    {
        m_log << QStringLiteral("hudScope.cancel");
        return true;
    }
    void cancelRemoteAgentSyncTask() override { m_log << QStringLiteral("remoteAgentSync.cancel"); }
    void hideSmartTranslateHUD() override { m_log << QStringLiteral("smartTranslateHUD.hide"); }
    void resetDiscoverStateForAccountChange() override { m_log << QStringLiteral("discover.reset"); }
    void cancelRecording() override
    {
        m_log << QStringLiteral("recording.cancel");
        recording = false;
    }
    void cancelBenchmarkRecording() override { m_log << QStringLiteral("benchmark.cancel"); }
    void cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason reason, bool clearsCandidate) override
    {
        m_log << QStringLiteral("correctionLearning.cancel:%1:%2")
                     .arg(reason == CorrectionObservationCancellationReason::stale ? "stale" : "other",
                         clearsCandidate ? "true" : "false");
    }
    void invalidatePendingContentActionsForSessionChange() override
    {
        m_log << QStringLiteral("contentActions.invalidate");
    }
    void invalidatePendingVoiceWorkflowForSessionChange() override
    {
        m_log << QStringLiteral("voiceWorkflow.invalidate");
    }
    void reconcileInterruptedVoiceWorkflowRunsForSessionChange() override
    {
        m_log << QStringLiteral("voiceWorkflow.reconcile");
    }
    void cancelVoiceProcessing(const std::optional<QUuid>& taskID, VoiceProcessingCancellationSource source) override
    {
        m_log << QStringLiteral("voiceProcessing.cancel:%1:%2")
                     .arg(taskID ? text(*taskID) : QStringLiteral("none"),
                         source == VoiceProcessingCancellationSource::identityChanged ? "identityChanged" : "other");
    }
    void stopVoiceCommandPreviewExecution() override { m_log << QStringLiteral("previewExecution.stop"); }
    void resetCastCoordinator() override { m_log << QStringLiteral("cast.reset"); }
    void cancelVoiceCommandPreviewStore() override { m_log << QStringLiteral("previewStore.cancel"); }
    void deletePendingVoiceCommandPreviewTasks() override { m_log << QStringLiteral("previewRecovery.deletePending"); }
    void dismissVoiceCommandPreviewHUD() override { m_log << QStringLiteral("previewHUD.dismiss"); }

    void refreshTelemetryContext() override { m_log << QStringLiteral("telemetry.refresh"); }
    void setFirebaseDataNamespace(const std::optional<QString>& value) override
    {
        m_log << QStringLiteral("namespace:") + text(value);
        dataNamespace = value;
    }
    void scheduleRemoteAgentSync() override { m_log << QStringLiteral("remoteAgentSync.schedule"); }
    void scheduleDiscoverStartupSyncIfNeeded() override { m_log << QStringLiteral("discover.scheduleStartupSync"); }
    void cancelResultTimeWritebackIfNeeded(const std::optional<QUuid>& sessionID, quint64 generation) override
    {
        m_log << QStringLiteral("writeback.cancel:%1:%2")
                     .arg(sessionID ? text(*sessionID) : QStringLiteral("none"))
                     .arg(generation);
    }
    void uninstallVoiceCancellationHotkeyIfNeeded() override
    {
        m_log << QStringLiteral("hotkeys.uninstallCancellation");
    }
    void applyScopedFirebaseDataScope(const FirebaseLocalDataScope& scope) override
    {
        m_log << QStringLiteral("applyScope:") + text(scope.currentNamespace);
        appliedScope = scope;
    }
    void reloadScopedUserData(const std::optional<ExpressionWorkspace>& previous) override
    {
        m_log << QStringLiteral("reload");
        reloadedFrom.push_back(previous);
        if (userData)
            userData->setWorkspace(reloadedWorkspace);
    }
    void configureHotkeys(bool rebuildingModifierGestureMonitors) override
    {
        m_log << QStringLiteral("hotkeys.configure:%1").arg(rebuildingModifierGestureMonitors ? "true" : "false");
    }
    void restoreRestartedContentActionUnknownOutcomeIfNeeded() override
    {
        m_log << QStringLiteral("contentActions.restoreUnknownOutcome");
    }
    void refreshPendingVozudiRidiTasks() override { m_log << QStringLiteral("vozudiRidi.refresh"); }
    void refreshPendingCastTasks() override { m_log << QStringLiteral("castTasks.refresh"); }

    std::optional<QString> guestPredecessorNamespace(const std::optional<FirebaseAuthenticatedUser>& user) const override
    {
        return user && user->isAnonymous ? predecessorNamespace : std::nullopt;
    }
    bool noteAdoptedAccount(const std::optional<FirebaseAuthenticatedUser>&) override
    {
        return std::exchange(takesOverGuestData, false);
    }
    void detachTakenOverAssistantsFromLostAccount() override { m_log << QStringLiteral("assistants.detach"); }

    // The guest whose data the next guest takes over, and whether the next note says it just did.
    std::optional<QString> predecessorNamespace;
    bool takesOverGuestData = false;

private:
    QStringList& m_log;
};

// Makes the admission objects at once, so that their creation stays out of the logs.
void installLoggingAdmission(HubAccountState& state, QStringList& log)
{
    state.setAdmissionHooks(HubAccountState::AdmissionHooks {
        .makeAdmission = [&log] { return std::make_unique<LoggingAdmission>(log, QStringLiteral("admission.")); },
        .makeLifecycle
        = [&log](AgentRuntimeAdmission&,
              std::chrono::seconds) { return std::make_unique<LoggingLifecycle>(log, QStringLiteral("admission.")); },
        .dataNamespace = {},
        .installationIdentifier = {},
        .authorityEndpointText = {},
        .authorityTokenProvider = {},
    });
    (void)state.runtimeAdmissionLifecycle();
    log.clear();
}

FirebaseAuthenticatedUser makeUser(
    const QString& uid, bool isAnonymous = false, std::optional<QString> email = std::nullopt)
{
    return FirebaseAuthenticatedUser { uid, std::move(email), std::nullopt, isAnonymous };
}

// A hub of its own for one table row: the four sections and a host logging to one list.
struct RowHub {
    RowHub() { installLoggingAdmission(account, log); }
    void change(const std::optional<FirebaseAuthenticatedUser>& user)
    {
        HubAccountChange(account, userData, recording, panel, host).handleFirebaseSessionChange(user);
    }

    QStringList log;
    LoggingHost host { log };
    HubAccountState account;
    HubUserDataState userData;
    HubRecordingState recording;
    HubPanelState panel;
};

const QString oldNamespace = QStringLiteral("firebase.old.live");
const QString newNamespace = QStringLiteral("firebase.new.live");

// The four sections, the logging host and the account change over them. `giveOldAccountWork`
// puts the old account in the middle of everything an account change has to end.
class HubAccountChangeTest : public ::testing::Test {
protected:
    HubAccountChangeTest()
    {
        installLoggingAdmission(account, log);
        ExpressionWorkspace oldWorkspace;
        oldWorkspace.hasCompletedOnboarding = true;
        userData.setWorkspace(oldWorkspace);
        host.userData = &userData;
        host.reloadedWorkspace.hasDismissedOnboarding = true;
        logSectionChanges();
        log.clear();
    }

    // Section writes that matter for the order, logged as "~property" when they notify.
    void logSectionChanges()
    {
        note(&account, &HubAccountState::agentAccountGenerationChanged, "agentAccountGeneration");
        note(&account, &HubAccountState::firebaseAuthenticatedUserChanged, "firebaseAuthenticatedUser");
        note(&recording, &HubRecordingState::agentTextBusyOwnerIDChanged, "agentTextBusyOwnerID");
        note(&recording, &HubRecordingState::audioAccountGenerationChanged, "audioAccountGeneration");
        note(&recording, &HubRecordingState::recordingIDTokenTasksChanged, "recordingIDTokenTasks");
        note(&recording, &HubRecordingState::isBusyChanged, "isBusy");
        note(&recording, &HubRecordingState::recordingAutoStopTaskChanged, "recordingAutoStopTask");
        note(&recording, &HubRecordingState::lastOutputChanged, "lastOutput");
        note(&userData, &HubUserDataState::customAgentRemoteSyncTasksChanged, "customAgentRemoteSyncTasks");
        note(&userData, &HubUserDataState::customAgentRemoteDeleteTasksChanged, "customAgentRemoteDeleteTasks");
        note(&panel, &HubPanelState::writingCheckResultChanged, "writingCheckResult");
        note(&panel, &HubPanelState::voiceWorkflowSessionGenerationChanged, "voiceWorkflowSessionGeneration");
        note(&panel, &HubPanelState::voiceCommandPreviewLifecycleGenerationChanged,
            "voiceCommandPreviewLifecycleGeneration");
        note(&panel, &HubPanelState::activeVoiceCommandPreviewExecutionTaskChanged,
            "activeVoiceCommandPreviewExecutionTask");
        note(&panel, &HubPanelState::castSourceCaptureGenerationChanged, "castSourceCaptureGeneration");
        note(&panel, &HubPanelState::pendingVozudiRidiTasksChanged, "pendingVozudiRidiTasks");
        note(&panel, &HubPanelState::homeWorkflowActivityProjectionTrackerChanged,
            "homeWorkflowActivityProjectionTracker");
    }

    template <class Sender> void note(Sender* sender, void (Sender::*signal)(), const char* name)
    {
        QObject::connect(sender, signal, sender, [this, name] { log << QStringLiteral("~") + QLatin1String(name); });
    }

    void signIn(const std::optional<FirebaseAuthenticatedUser>& user, std::optional<QString> dataNamespace)
    {
        account.setFirebaseAuthenticatedUser(user);
        host.dataNamespace = std::move(dataNamespace);
    }

    void giveOldAccountWork()
    {
        host.recording = true;
        recording.setRecordingStartupID(QUuid::createUuid());
        recording.setBenchmarkStartupID(QUuid::createUuid());
        recording.setVoiceProcessingTask(processing);
        recording.setVoiceProcessingTaskID(processingID);
        recording.setVoiceProcessingBusyOwnerID(processingID);
        recording.setIsBusy(true);
        recording.setAgentTextBusyOwnerID(QUuid::createUuid());
        recording.setRecordingIDTokenTasks({ { QUuid::createUuid(), RecordingIDTokenPreparation { idToken1, {} } },
            { QUuid::createUuid(), RecordingIDTokenPreparation { idToken2, {} } } });
        recording.setRecordingAutoStopTask(autoStop);
        recording.setRecordingSilenceMonitorTask(silenceMonitor);
        recording.setLastTranscript(QStringLiteral("raw"));
        recording.setLastCorrectedTranscript(QStringLiteral("corrected"));
        recording.setLastOutput(QStringLiteral("output"));
        RecordingSession delivering;
        delivering.id = deliveryID;
        delivering.writebackGeneration = 7;
        recording.setPendingVoiceDeliverySession(delivering);

        userData.setCustomAgentRemoteSyncTask(syncedAgent, agentSync);
        userData.setCustomAgentRemoteSyncRevisions({ { syncedAgent, 2 } });
        userData.setCustomAgentRemoteDeleteTask(deletedAgent, agentDelete);

        panel.setWritingCheckResult(WritingCheckResult { QStringLiteral("check"), QStringLiteral("text"), {}, 0 });
        panel.setActiveVoiceCommandPreviewExecutionTask(previewExecution);
        panel.setActiveVoiceCommandPreviewExecutionGeneration(QUuid::createUuid());
        panel.setPendingVozudiRidiTasks({ VoiceCommandPreviewPendingEntry { QUuid::createUuid(), {} } });
        panel.setPendingVozudiRidiRecoveryReadFailed(true);
        panel.setHomeWorkflowActivityProjectionTracker(
            { { { QUuid::createUuid(), HomeWorkflowActivityProjectionScope { oldNamespace, std::nullopt } } } });
        log.clear();
    }

    struct Generations {
        QUuid agent, audio, workflow, preview, cast;
        bool operator==(const Generations&) const = default;
    };
    Generations generations() const
    {
        return { account.agentAccountGeneration(), recording.audioAccountGeneration(),
            panel.voiceWorkflowSessionGeneration(), panel.voiceCommandPreviewLifecycleGeneration(),
            panel.castSourceCaptureGeneration() };
    }

    QStringList log;
    LoggingHost host { log };
    HubAccountState account;
    HubUserDataState userData;
    HubRecordingState recording;
    HubPanelState panel;
    HubAccountChange change { account, userData, recording, panel, host };

    const QUuid processingID = QUuid::createUuid();
    const QUuid deliveryID = QUuid::createUuid();
    const QUuid syncedAgent = QUuid::createUuid();
    const QUuid deletedAgent = QUuid::createUuid();
    const HubTaskHandle processing = HubTaskHandle::start();
    const HubTaskHandle idToken1 = HubTaskHandle::start();
    const HubTaskHandle idToken2 = HubTaskHandle::start();
    const HubTaskHandle autoStop = HubTaskHandle::start();
    const HubTaskHandle silenceMonitor = HubTaskHandle::start();
    const HubTaskHandle agentSync = HubTaskHandle::start();
    const HubTaskHandle agentDelete = HubTaskHandle::start();
    const HubTaskHandle previewExecution = HubTaskHandle::start();
};

TEST_F(HubAccountChangeTest, ASwitchToAnotherAccountRunsEveryStepInItsOrder)
{
    signIn(makeUser("old"), oldNamespace);
    giveOldAccountWork();

    change.handleFirebaseSessionChange(makeUser("new"));

    const QStringList expected {
        // The old account's work ends.
        "speech.stop",
        "learningCards.invalidate",
        "~agentAccountGeneration",
        "~agentTextBusyOwnerID",
        "hudScope.cancel",
        "remoteAgentSync.cancel",
        "~customAgentRemoteSyncTasks",
        "~customAgentRemoteDeleteTasks",
        "~audioAccountGeneration",
        "smartTranslateHUD.hide",
        "~writingCheckResult",
        "discover.reset",
        "recording.cancel",
        "benchmark.cancel",
        "correctionLearning.cancel:stale:true",
        "~voiceWorkflowSessionGeneration",
        "contentActions.invalidate",
        "voiceWorkflow.invalidate",
        "voiceWorkflow.reconcile",
        "voiceProcessing.cancel:" + text(processingID) + ":identityChanged",
        "admission.invalidateAll",
        "~recordingIDTokenTasks",
        "previewExecution.stop",
        "~voiceCommandPreviewLifecycleGeneration",
        "~activeVoiceCommandPreviewExecutionTask",
        "~castSourceCaptureGeneration",
        "cast.reset",
        "previewStore.cancel",
        "previewRecovery.deletePending",
        "~pendingVozudiRidiTasks",
        "previewHUD.dismiss",
        // The new account is adopted. The processing still counts as busy until its state is
        // cleared below, so the authority lifecycle stays active.
        "~firebaseAuthenticatedUser",
        "admission.identity:firebase.new.live:install-1",
        "telemetry.refresh",
        "namespace:firebase.new.live",
        "admission.active:true",
        "admission.refresh",
        // Its data is switched and reloaded.
        "~homeWorkflowActivityProjectionTracker",
        "writeback.cancel:" + text(deliveryID) + ":7",
        "learningCards.invalidate",
        "~isBusy",
        "~recordingAutoStopTask",
        "hotkeys.uninstallCancellation",
        "~lastOutput",
        "applyScope:firebase.new.live",
        "reload",
        "hotkeys.configure:false",
        "contentActions.restoreUnknownOutcome",
        "vozudiRidi.refresh",
        "castTasks.refresh",
        "remoteAgentSync.schedule",
        "discover.scheduleStartupSync",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(HubAccountChangeTest, ASwitchEndsEveryTaskOfTheOldAccountAndStartsNewPeriods)
{
    signIn(makeUser("old"), oldNamespace);
    giveOldAccountWork();
    const Generations before = generations();
    const ExpressionWorkspace oldWorkspace = userData.workspace();

    change.handleFirebaseSessionChange(makeUser("new"));

    for (const HubTaskHandle* task :
        { &processing, &idToken1, &idToken2, &autoStop, &silenceMonitor, &agentSync, &agentDelete, &previewExecution })
        EXPECT_TRUE(task->isCancelled()) << task->id();

    const Generations after = generations();
    EXPECT_NE(after.agent, before.agent);
    EXPECT_NE(after.audio, before.audio);
    EXPECT_NE(after.workflow, before.workflow);
    EXPECT_NE(after.preview, before.preview);
    EXPECT_NE(after.cast, before.cast);

    EXPECT_TRUE(recording.recordingIDTokenTasks().isEmpty());
    EXPECT_FALSE(recording.voiceProcessingTask());
    EXPECT_FALSE(recording.voiceProcessingTaskID());
    EXPECT_FALSE(recording.voiceProcessingBusyOwnerID());
    EXPECT_FALSE(recording.isBusy());
    EXPECT_FALSE(recording.agentTextBusyOwnerID());
    EXPECT_FALSE(recording.recordingAutoStopTask());
    EXPECT_FALSE(recording.recordingSilenceMonitorTask());
    EXPECT_TRUE(recording.lastTranscript().isEmpty());
    EXPECT_TRUE(recording.lastCorrectedTranscript().isEmpty());
    EXPECT_TRUE(recording.lastOutput().isEmpty());

    EXPECT_TRUE(userData.customAgentRemoteSyncTasks().isEmpty());
    EXPECT_EQ(userData.customAgentRemoteSyncRevision(syncedAgent), 3);
    EXPECT_TRUE(userData.customAgentRemoteDeleteTasks().isEmpty());

    EXPECT_FALSE(panel.writingCheckResult());
    EXPECT_FALSE(panel.activeVoiceCommandPreviewExecutionTask());
    EXPECT_FALSE(panel.activeVoiceCommandPreviewExecutionGeneration());
    EXPECT_TRUE(panel.pendingVozudiRidiTasks().isEmpty());
    EXPECT_FALSE(panel.pendingVozudiRidiRecoveryReadFailed());
    EXPECT_TRUE(panel.homeWorkflowActivityProjectionTracker().scopesByRunID.isEmpty());

    EXPECT_EQ(account.firebaseAuthenticatedUser(), makeUser("new"));
    EXPECT_EQ(host.dataNamespace, newNamespace);
    EXPECT_EQ(
        host.appliedScope, FirebaseLocalDataScope::resolve(QStringLiteral("new"), FirebaseLocalDataEnvironment::live));
    // The onboarding decision is carried over from the workspace the old account held.
    ASSERT_EQ(host.reloadedFrom.size(), 1u);
    EXPECT_EQ(host.reloadedFrom.front(), oldWorkspace);
    EXPECT_EQ(userData.workspace(), host.reloadedWorkspace);
}

// The same namespace again (the flows and the service both deliver an account, a guest is
// linked to a provider and keeps its uid, a token arrives for the current account): only the
// account record, the admission identity, analytics, the namespace, the authority lifecycle
// and the two synchronisations.
TEST_F(HubAccountChangeTest, TheSameNamespaceCancelsAndReloadsNothing)
{
    struct Row {
        const char* name;
        std::optional<FirebaseAuthenticatedUser> current;
        std::optional<QString> currentNamespace;
        std::optional<FirebaseAuthenticatedUser> arriving;
        QString namespaceText;
    };
    const std::vector<Row> rows {
        { "same account", makeUser("old"), oldNamespace, makeUser("old"), oldNamespace },
        { "guest linked to a provider", makeUser("old", true), oldNamespace,
            makeUser("old", false, QStringLiteral("a@b.c")), oldNamespace },
        { "white space uid while signed out", std::nullopt, std::nullopt, makeUser(" \n\t "), "none" },
        { "signed out again", std::nullopt, std::nullopt, std::nullopt, "none" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RowHub rowHub;
        rowHub.account.setFirebaseAuthenticatedUser(row.current);
        rowHub.host.dataNamespace = row.currentNamespace;
        const HubTaskHandle idToken = HubTaskHandle::start();
        const HubTaskHandle sync = HubTaskHandle::start();
        rowHub.recording.setRecordingStartupID(QUuid::createUuid());
        rowHub.recording.setRecordingIDTokenTasks({ { QUuid::createUuid(), RecordingIDTokenPreparation { idToken, {} } } });
        rowHub.recording.setIsBusy(true);
        rowHub.recording.setLastOutput(QStringLiteral("kept"));
        rowHub.userData.setCustomAgentRemoteSyncTask(QUuid::createUuid(), sync);
        const QUuid agentGeneration = rowHub.account.agentAccountGeneration();
        const QUuid audioGeneration = rowHub.recording.audioAccountGeneration();
        const QUuid workflowGeneration = rowHub.panel.voiceWorkflowSessionGeneration();
        rowHub.log.clear();

        rowHub.change(row.arriving);

        const QStringList expected {
            "admission.identity:" + row.namespaceText + ":install-1",
            "telemetry.refresh",
            "namespace:" + row.namespaceText,
            "admission.active:true",
            "admission.refresh",
            "remoteAgentSync.schedule",
            "discover.scheduleStartupSync",
        };
        EXPECT_EQ(rowHub.log, expected);
        EXPECT_EQ(rowHub.account.firebaseAuthenticatedUser(), row.arriving);
        EXPECT_FALSE(idToken.isCancelled());
        EXPECT_FALSE(sync.isCancelled());
        EXPECT_EQ(rowHub.recording.recordingIDTokenTasks().size(), 1);
        EXPECT_EQ(rowHub.recording.lastOutput(), QStringLiteral("kept"));
        EXPECT_EQ(rowHub.account.agentAccountGeneration(), agentGeneration);
        EXPECT_EQ(rowHub.recording.audioAccountGeneration(), audioGeneration);
        EXPECT_EQ(rowHub.panel.voiceWorkflowSessionGeneration(), workflowGeneration);
        EXPECT_FALSE(rowHub.host.appliedScope);
        EXPECT_TRUE(rowHub.host.reloadedFrom.empty());
    }
}

TEST_F(HubAccountChangeTest, ApplyingTheSameAccountTwiceReloadsOnlyOnce)
{
    change.handleFirebaseSessionChange(makeUser("new"));
    log.clear();
    change.handleFirebaseSessionChange(makeUser("new"));

    EXPECT_EQ(host.reloadedFrom.size(), 1u);
    EXPECT_FALSE(log.contains(QStringLiteral("speech.stop")));
    EXPECT_EQ(log.first(), QStringLiteral("admission.identity:firebase.new.live:install-1"));
}

// With nobody signed in nothing of another account can be running: the first guest keeps the
// account period, the text busy owner, the panel scope, the assistant synchronisation, the
// workflow projections and the recording in progress (whose token request made the guest),
// with its token preparation and its processing; its data is still switched and reloaded.
TEST_F(HubAccountChangeTest, TheFirstGuestKeepsWhatNoOtherAccountCanOwn)
{
    signIn(std::nullopt, std::nullopt);
    giveOldAccountWork();
    const Generations before = generations();

    change.handleFirebaseSessionChange(makeUser("guest", true));

    EXPECT_FALSE(log.contains(QStringLiteral("hudScope.cancel")));
    EXPECT_FALSE(log.contains(QStringLiteral("remoteAgentSync.cancel")));
    EXPECT_FALSE(log.contains(QStringLiteral("~agentAccountGeneration")));
    EXPECT_FALSE(log.contains(QStringLiteral("~homeWorkflowActivityProjectionTracker")));
    EXPECT_EQ(account.agentAccountGeneration(), before.agent);
    EXPECT_TRUE(recording.agentTextBusyOwnerID());
    EXPECT_FALSE(agentSync.isCancelled());
    EXPECT_FALSE(agentDelete.isCancelled());
    EXPECT_EQ(userData.customAgentRemoteSyncTasks().size(), 1);
    EXPECT_EQ(userData.customAgentRemoteDeleteTasks().size(), 1);
    EXPECT_EQ(panel.homeWorkflowActivityProjectionTracker().scopesByRunID.size(), 1);

    // Everything else of a full switch happens.
    EXPECT_NE(recording.audioAccountGeneration(), before.audio);
    EXPECT_NE(panel.voiceWorkflowSessionGeneration(), before.workflow);
    EXPECT_TRUE(previewExecution.isCancelled());
    EXPECT_EQ(host.dataNamespace, QStringLiteral("firebase.guest.live"));

    EXPECT_FALSE(idToken1.isCancelled());
    EXPECT_FALSE(idToken2.isCancelled());
    EXPECT_EQ(recording.recordingIDTokenTasks().size(), 2);
    EXPECT_FALSE(log.contains(QStringLiteral("recording.cancel")));
    EXPECT_TRUE(recording.voiceProcessingTaskID());
    EXPECT_EQ(host.reloadedFrom.size(), 1u);
}

// A guest in the place of a lost guest session (the backend forgot it, or no keyring kept it) is
// the same person: the account period, the recording and its processing go on, the lost
// session's assistant work ends, the data scope reads the lost guest's values forward and the
// assistants taken over are detached from the lost account's backend. A guest after anyone else
// takes nothing over.
TEST_F(HubAccountChangeTest, ARenewedGuestGoesOnWithTheWorkUnderWayAndTakesTheLostGuestsDataOver)
{
    const QString lost = QStringLiteral("firebase.lost-guest.live");
    signIn(makeUser("lost-guest", true), lost);
    giveOldAccountWork();
    const Generations before = generations();
    host.predecessorNamespace = lost;
    host.takesOverGuestData = true;

    change.handleFirebaseSessionChange(makeUser("renewed-guest", true));

    EXPECT_EQ(account.agentAccountGeneration(), before.agent);
    EXPECT_FALSE(log.contains(QStringLiteral("recording.cancel")));
    EXPECT_TRUE(recording.voiceProcessingTaskID());
    EXPECT_FALSE(idToken1.isCancelled());
    EXPECT_TRUE(agentSync.isCancelled()) << "the lost session's uploads are not the new one's";
    EXPECT_TRUE(agentDelete.isCancelled());
    EXPECT_EQ(host.dataNamespace, QStringLiteral("firebase.renewed-guest.live"));
    ASSERT_TRUE(host.appliedScope.has_value());
    EXPECT_EQ(host.appliedScope->migrationSourceNamespace, lost);
    const qsizetype reloaded = log.indexOf(QStringLiteral("reload"));
    const qsizetype detached = log.indexOf(QStringLiteral("assistants.detach"));
    ASSERT_GE(reloaded, 0);
    EXPECT_GT(detached, reloaded) << "the taken-over workspace is detached once it is loaded";

    // The same guest arriving again takes nothing over a second time; a guest after a signed-in
    // account is another person's and ends the old account's work.
    log.clear();
    change.handleFirebaseSessionChange(makeUser("renewed-guest", true));
    EXPECT_FALSE(log.contains(QStringLiteral("assistants.detach")));
    signIn(makeUser("person"), QStringLiteral("firebase.person.live"));
    giveOldAccountWork();
    const Generations signedIn = generations();
    host.predecessorNamespace.reset();
    change.handleFirebaseSessionChange(makeUser("next-guest", true));
    EXPECT_NE(account.agentAccountGeneration(), signedIn.agent);
    EXPECT_EQ(host.appliedScope->migrationSourceNamespace, QStringLiteral("firebase.next-guest"));
}

// The account the program started with, read back from the secret service after the start-up
// bound the data scope without it: its data is switched to and reloaded, and nothing is ended
// (not the saved casts or parked voice commands, not the work in progress: a recording start
// under way goes on under the account, its check comparing that namespace). The start-up's own
// steps present its unfinished work afterwards, so adoption does not.
TEST_F(HubAccountChangeTest, TheStartUpsStoredAccountIsAdoptedWithoutEndingAnything)
{
    for (const bool guest : { true, false }) {
        SCOPED_TRACE(guest);
        log.clear();
        host.reloadedFrom.clear();
        signIn(std::nullopt, std::nullopt);
        giveOldAccountWork();
        // The start was begun signed out, before the stored session was read.
        recording.setRecordingStartupNamespace(std::nullopt);
        const Generations before = generations();

        change.adoptStartupAccount(makeUser("stored", guest));

        const QStringList expected {
            "~firebaseAuthenticatedUser",
            "admission.identity:firebase.stored.live:install-1",
            "telemetry.refresh",
            "namespace:firebase.stored.live",
            "admission.active:true",
            "admission.refresh",
            "applyScope:firebase.stored.live",
            "reload",
            "hotkeys.configure:false",
            "remoteAgentSync.schedule",
            "discover.scheduleStartupSync",
        };
        EXPECT_EQ(log, expected);
        EXPECT_EQ(generations(), before);
        EXPECT_FALSE(processing.isCancelled());
        EXPECT_FALSE(previewExecution.isCancelled());
        EXPECT_FALSE(agentSync.isCancelled());
        EXPECT_EQ(panel.pendingVozudiRidiTasks().size(), 1);
        EXPECT_EQ(recording.lastOutput(), QStringLiteral("output"));
        EXPECT_EQ(host.reloadedFrom.size(), 1u);
        EXPECT_TRUE(recording.recordingStartupID());
        EXPECT_EQ(recording.recordingStartupNamespace(), QStringLiteral("firebase.stored.live"));
    }
}

// Adoption is about a guest arriving while no namespace is set, nothing else.
TEST_F(HubAccountChangeTest, DecisionsFollowTheNamespaceOnly)
{
    struct Row {
        const char* name;
        std::optional<FirebaseAuthenticatedUser> user;
        std::optional<QString> current;
        FirebaseLocalDataEnvironment environment;
        std::optional<QString> namespaceAfter;
        bool firstGuest;
        bool changes;
    };
    const auto live = FirebaseLocalDataEnvironment::live;
    const std::vector<Row> rows {
        { "first guest", makeUser("g", true), std::nullopt, live, "firebase.g.live", true, true },
        { "first guest in test mode", makeUser("g", true), std::nullopt, FirebaseLocalDataEnvironment::test,
            "firebase.g.test", true, true },
        { "provider account from none", makeUser("p"), std::nullopt, live, "firebase.p.live", false, true },
        { "second guest replaces the first", makeUser("h", true), "firebase.g.live", live, "firebase.h.live", false,
            true },
        { "sign-out", std::nullopt, "firebase.g.live", live, std::nullopt, false, true },
        { "white space uid of a signed-in account", makeUser("  "), "firebase.g.live", live, std::nullopt, false,
            true },
        { "same account", makeUser("p"), "firebase.p.live", live, "firebase.p.live", false, false },
        { "uid with surrounding white space", makeUser(" p\n"), "firebase.p.live", live, "firebase.p.live", false,
            false },
        { "same uid in the other environment", makeUser("p"), "firebase.p.live", FirebaseLocalDataEnvironment::test,
            "firebase.p.test", false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HubAccountChange::Decision decision = HubAccountChange::decide(row.user, row.current, row.environment);
        EXPECT_EQ(decision.scope.currentNamespace, row.namespaceAfter);
        EXPECT_EQ(decision.isFirstGuestAdoption, row.firstGuest);
        EXPECT_EQ(decision.namespaceChanges, row.changes);
    }
}

TEST_F(HubAccountChangeTest, SigningOutSwitchesEveryStoreToItsBareKeys)
{
    signIn(makeUser("old"), oldNamespace);
    giveOldAccountWork();
    const QUuid agentGeneration = account.agentAccountGeneration();

    change.handleFirebaseSessionChange(std::nullopt);

    EXPECT_FALSE(account.firebaseAuthenticatedUser());
    EXPECT_FALSE(account.hasFirebaseSession());
    EXPECT_FALSE(host.dataNamespace);
    EXPECT_EQ(host.appliedScope, FirebaseLocalDataScope {});
    EXPECT_TRUE(log.contains(QStringLiteral("admission.identity:none:install-1")));
    EXPECT_NE(account.agentAccountGeneration(), agentGeneration);
    EXPECT_TRUE(agentSync.isCancelled());
    EXPECT_EQ(host.reloadedFrom.size(), 1u);
}

// A recording that has started, or is still starting, belongs to the account being left.
TEST_F(HubAccountChangeTest, AStartingOrRunningRecordingIsCancelled)
{
    struct Row {
        const char* name;
        bool startup;
        bool session;
        bool isRecording;
        bool benchmarkStartup;
        QStringList cancels;
    };
    const std::vector<Row> rows {
        { "nothing recording", false, false, false, false, {} },
        { "starting", true, false, false, false, { "recording.cancel" } },
        { "running with its session", false, true, true, false, { "recording.cancel" } },
        { "session only", false, true, false, false, { "recording.cancel" } },
        { "recording flag only", false, false, true, false, { "recording.cancel" } },
        { "benchmark starting", false, false, false, true, { "benchmark.cancel" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RowHub rowHub;
        rowHub.host.dataNamespace = oldNamespace;
        rowHub.host.recording = row.isRecording;
        if (row.startup)
            rowHub.recording.setRecordingStartupID(QUuid::createUuid());
        if (row.session)
            rowHub.recording.setSession(RecordingSession {});
        if (row.benchmarkStartup)
            rowHub.recording.setBenchmarkStartupID(QUuid::createUuid());

        rowHub.change(makeUser("new"));

        QStringList cancels;
        for (const QString& entry : std::as_const(rowHub.log))
            if (entry == QLatin1String("recording.cancel") || entry == QLatin1String("benchmark.cancel"))
                cancels << entry;
        EXPECT_EQ(cancels, row.cancels);
    }
}

TEST_F(HubAccountChangeTest, TheAuthorityLifecycleIsActiveWhileTheApplicationIsInUse)
{
    struct Row {
        const char* name;
        bool active;
        bool isRecording;
        bool benchmark;
        bool busy;
        bool expected;
    };
    const std::vector<Row> rows {
        { "idle in the background", false, false, false, false, false },
        { "foreground", true, false, false, false, true },
        { "recording", false, true, false, false, true },
        { "benchmark recording", false, false, true, false, true },
        { "processing", false, false, false, true, true },
    };
    signIn(makeUser("old"), oldNamespace);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.applicationActive = row.active;
        host.recording = row.isRecording;
        recording.setIsBenchmarkRecording(row.benchmark);
        recording.setIsBusy(row.busy);
        log.clear();

        change.handleFirebaseSessionChange(makeUser("old"));

        const qsizetype active
            = log.indexOf(QStringLiteral("admission.active:%1").arg(row.expected ? "true" : "false"));
        ASSERT_GE(active, 0);
        EXPECT_EQ(log.value(active + 1), QStringLiteral("admission.refresh"));
    }
}

// The panel is hidden only over a shown result, and a writeback is released only for a
// recording whose result is still being delivered.
TEST_F(HubAccountChangeTest, NothingIsHiddenOrReleasedThatIsNotThere)
{
    signIn(makeUser("old"), oldNamespace);
    change.handleFirebaseSessionChange(makeUser("new"));
    ASSERT_TRUE(log.contains(QStringLiteral("reload")));
    EXPECT_FALSE(log.contains(QStringLiteral("smartTranslateHUD.hide")));
    EXPECT_FALSE(log.join(',').contains(QStringLiteral("writeback.cancel")));
}

TEST_F(HubAccountChangeTest, EndingRemoteAssistantWorkCancelsEachTaskAndRaisesRevisions)
{
    const QUuid second = QUuid::createUuid();
    const HubTaskHandle secondSync = HubTaskHandle::start();
    const HubTaskHandle secondDelete = HubTaskHandle::start();
    userData.setCustomAgentRemoteSyncTask(syncedAgent, agentSync);
    userData.setCustomAgentRemoteSyncTask(second, secondSync);
    userData.setCustomAgentRemoteSyncRevisions({ { syncedAgent, 4 } });
    userData.setCustomAgentRemoteDeleteTask(deletedAgent, agentDelete);
    userData.setCustomAgentRemoteDeleteTask(second, secondDelete);
    log.clear();

    change.cancelCustomAgentRemoteWorkForAccountChange();

    EXPECT_EQ(log.first(), QStringLiteral("remoteAgentSync.cancel"));
    for (const HubTaskHandle* task : { &agentSync, &secondSync, &agentDelete, &secondDelete })
        EXPECT_TRUE(task->isCancelled()) << task->id();
    EXPECT_TRUE(userData.customAgentRemoteSyncTasks().isEmpty());
    EXPECT_TRUE(userData.customAgentRemoteDeleteTasks().isEmpty());
    EXPECT_EQ(userData.customAgentRemoteSyncRevision(syncedAgent), 5);
    EXPECT_EQ(userData.customAgentRemoteSyncRevision(second), 1);
}

} // namespace
} // namespace venkal
