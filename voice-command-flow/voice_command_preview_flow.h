#pragma once

#include "app/hub/hub_task_handle.h"
#include "app/recording/recording_session.h"
#include "app/workflows/voice_command_preview_flow_host.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connector-errors/connector_failure.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"
#include "voice-command-adapter/voice_command_connector_adapter.h"
#include "voice-commands/effects/voice_command_execution_coordinator.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "app/workflows/vozudi_ridi_connection_settings_focus.h"
#include "app/onboarding/onboarding_apple_apps.h"
#include "voice-commands/models/voice_command_preview_source_context.h"
#include "voice-commands/preview/voice_command_preview_backend_failure.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace venkal {

class CastCoordinator;
class VoiceCommandAppPreferenceStore;
class VoiceCommandPreviewEffectLedger;
class VoiceCommandPreviewStore;
class VoiceCommandPreviewTargetPreferenceRecording;

// One voice command from its finished recording to the created items: the recording is planned
// into a preview, the preview is shown and its panel's actions wired back, and a confirmed plan
// is executed item by item under the effect ledger, then accounted.
//
// Every step that waits re-checks afterwards that its run is still current (the task not
// cancelled, the lifecycle generation, the signed-in account, the environment and the run token;
// for an execution also its generation) and, when it is not, changes and shows nothing. Its
// callbacks and tasks hold the flow weakly. GUI thread only.
class VoiceCommandPreviewFlow final : public QObject {
    Q_OBJECT
public:
    enum class ProgressStage { loadingApps, planningWorkflow };

    // What "create_preview" is asked with.
    struct PreviewRequest {
        QString filePath;
        QString runID;
        InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
        QString inputLanguage;
        VoiceCommandCapabilitySnapshot capabilitySnapshot;
        QList<VoiceCommandAppPreference> appPreferences;
        VoiceCommandPreviewSourceContext sourceContext;
        QString idToken;
    };

    using Failure = VoiceCommandPreviewBackendFailure;
    using AuthorizeWrite = std::function<std::optional<ConnectorFailure>()>;
    using DispatchAnswer = VoiceCommandConnectorAdapter::DispatchAnswer;
    using FormattingContext = std::optional<VoiceCommandPreviewFormattingContext>;

    struct Dependencies {
        std::shared_ptr<VoiceCommandPreviewStore> store;
        // The preview and result panel; must outlive the flow.
        VoiceCommandPreviewHUDController* panel = nullptr;
        // The cast's preview, whose store and panel own the recovery requests of its session;
        // none leaves every request to the voice-command preview. Must outlive the flow.
        CastCoordinator* castCoordinator = nullptr;
        // The capability snapshot and target labels of these connectors, with the preferred
        // transports of the account scope and environment.
        std::function<QCoro::Task<VoiceCommandCapabilityPresentation>(
            QList<VoiceWorkflowConnectorConfig> connectors, QString accountScope, QString environment)>
            capabilityPresentation;
        std::function<QCoro::Task<Result<QString, Failure>>(RecordingSession session)> recordingIDToken;
        // The remembered application choices for the request; none when absent.
        std::function<QList<VoiceCommandAppPreference>(
            const QString& accountScope, const QString& environment, const VoiceCommandCapabilitySnapshot& snapshot)>
            appPreferences;
        std::function<QCoro::Task<Result<VoiceCommandPreviewPlan, Failure>>(PreviewRequest request)> createPreview;
        // Parks the open preview as a pending task; suspendVoiceCommandPreviewForNewTask when
        // absent.
        std::function<QCoro::Task<Result<Done, Failure>>()> suspendForNewTask;
        std::function<void(ProgressStage stage)> showProgress;
        // Binds the onboarding demo to the run.
        std::function<void(const QUuid& recordingID, const QString& runID)> bindOnboardingRun;
        // Shows the onboarding demo each execution result of a run: the intermediate ones not
        // settled, the final one settled, with the confirmed plan's outcome identifiers.
        std::function<void(const VoiceCommandEffectResult& result, const QSet<QString>& outcomeIDs, bool settled)>
            observeOnboardingEffects;
        // The connection recovery of one outcome; performVozudiRidiRecovery when none.
        std::function<void(const VoiceCommandPreviewOutcome& outcome)> startConnectionRecovery;
        // The one settings commit boundary: the mutations and deletions applied within the
        // scope, answering whether the commit succeeded. A native connect fails without one.
        std::function<QCoro::Task<bool>(QList<VoiceWorkflowConnectorSettingsMutation> mutations, QSet<QUuid> deletions,
            VoiceWorkflowConnectorSettingsMutationScope scope, std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest,
            bool showsErrorHUD)>
            commitConnectorSettings;
        // How the desktop's access to one of its applications is read (on the permission
        // reader, within its time limit); the desktop is asked when none.
        OnboardingAppleApps::AuthorizationRead nativeAuthorizationRead;
        // A service's sign-in and consent in the browser (the Google mail and calendar) for a
        // request: the connector it makes, as a change to commit; none when access was not
        // granted (the user was told). Such options cannot be connected without it.
        std::function<QCoro::Task<std::optional<VoiceWorkflowConnectorSettingsMutation>>(
            VoiceWorkflowConnectorKind kind, VozudiRidiConnectionRecoveryRequest request)>
            authorizeConnector;
        // Lifts the application so that a connect view just offered takes input.
        std::function<void()> activateApplication;
        // The connection settings window focused on one option: made (not shown) with the
        // handler it must call when it is about to close, whatever closes it; brought to the
        // front with the application activated; closed. No window opens without them.
        std::function<QWidget*(VozudiRidiConnectionRecoveryRequest request, VozudiRidiConnectionSettingsFocus::Option option,
            std::function<void()> onClose)>
            makeConnectionSettingsWindow;
        std::function<void(QWidget* window)> showConnectionSettingsWindow;
        std::function<void(QWidget* window)> closeConnectionSettingsWindow;

        // The connector executor's write of one confirmed outcome. The gate is asked right
        // before the provider request; a refusal there must leave the write unsent.
        std::function<QCoro::Task<DispatchAnswer>(VoiceCommandConfirmedOutcome outcome,
            QList<VoiceWorkflowConnectorConfig> connectors, InterfaceLanguage language, QString confirmedAt,
            FormattingContext formattingContext, AuthorizeWrite authorizeWrite, CancellationToken cancellation)>
            dispatchOutcome;
        // Its read-back of an interrupted write; never writes.
        std::function<QCoro::Task<DispatchAnswer>(VoiceCommandConfirmedOutcome outcome, QString providerObjectReference,
            QList<VoiceWorkflowConnectorConfig> connectors, InterfaceLanguage language, QString confirmedAt,
            FormattingContext formattingContext, CancellationToken cancellation)>
            reconcileOutcome;
        std::shared_ptr<VoiceCommandPreviewEffectLedger> effectLedger;
        std::shared_ptr<VoiceCommandAppPreferenceStore> appPreferenceStore;
        std::shared_ptr<VoiceCommandPreviewTargetPreferenceRecording> targetPreferences;
        VoiceCommandExecutionCoordinator::ReadBackOffered readBackOffered;
        std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recoveryStore;

        // The wall clock; the system's when none.
        std::function<QDateTime()> now;
        // Monotonic seconds since boot; the system's when none.
        std::function<double()> uptime;
    };

    VoiceCommandPreviewFlow(VoiceCommandPreviewFlowHost& host, Dependencies dependencies, QObject* parent = nullptr);
    ~VoiceCommandPreviewFlow() override;

    // --- Recording to preview ----------------------------------------------------------------
    // One preview run for a finished recording. Ends normally when a preview was shown or the
    // plan was empty; with a cancellation when the run went stale; else with the failure of
    // the step it awaited.
    QCoro::Task<Result<Done, Failure>> processVoiceCommandPreviewV1Recording(
        QString filePath, RecordingSession session, CancellationToken task = {});
    // A new task pushes the open preview aside: its draft saved, its snapshot parked as a
    // pending task and the list of pending tasks read again. Done at once with nobody signed
    // in or no snapshot store; a cancellation when the run or the account moved meanwhile; the
    // draft save's failure passed on.
    QCoro::Task<Result<Done, Failure>> suspendVoiceCommandPreviewForNewTask(CancellationToken task = {});
    bool isCurrentVoiceCommandPreview(const QUuid& lifecycle, const QString& accountScope, const QString& environment,
        const QString& analyticsRunToken, const CancellationToken& task = {}) const;
    // "test" in internal test mode, else "live".
    QString currentEnvironment() const;
    // "0", "1", "2", "3_5", "6_plus".
    static QString outcomeCountBucket(qsizetype count);
    // The assistant's input language, or the interface language's name.
    QString inputLanguage(const std::optional<QUuid>& agentID) const;

    // --- Presentation ------------------------------------------------------------------------
    void presentVoiceCommandPreviewV1(const VoiceCommandPreviewPlan& plan, const QString& accountScope,
        const QString& environment, const std::optional<QUuid>& agentID, const QString& analyticsRunToken,
        const QMap<QString, QString>& targetLabels);
    QString activeVoiceCommandPreviewAnalyticsOutcomeToken(const QString& outcomeID);

    // --- Connection recovery ------------------------------------------------------------------
    // The recovery button of an outcome: counted, then a re-check ("retry_check", "refresh")
    // requalifies the preview against the connections as they are now and counts how it ended;
    // a connect action begins the store's recovery request, which is withdrawn again while no
    // connect view answers it. Nothing for a preview no longer on screen.
    void performVozudiRidiRecovery(const VoiceCommandPreviewOutcome& outcome);
    // The store's preview requalified against a fresh capability presentation and the
    // remembered choices; false when there was nothing to requalify or it failed.
    QCoro::Task<bool> requalifyActivePreview();
    // After the saved connectors changed elsewhere (a settings commit): the preview on screen,
    // if any, requalified against the connections as they are now, but only while it is still
    // the plan, version, session and capability scope that were read. None when done or
    // nothing waits; the status text of a failed requalification otherwise.
    QCoro::Task<std::optional<QString>> requalifyAfterConnectorChange();
    // The placement context of the preview panel that owns the request; none when it has none.
    std::shared_ptr<VenkalHUDScreenContext> connectionRecoveryPlacement(const VozudiRidiConnectionRecoveryRequest& request) const;
    bool isCurrentVoiceCommandPreviewExecutionScope(const QString& accountScope, const QString& environment) const;
    // The round trip of a connect action, for the connect view and the settings window that take
    // an offered request over. A request is current while the hub offers it (same request id),
    // its account is the signed-in one, its environment the current one, and the store still
    // holds it for the preview on screen; nothing is done for a request that is not.
    bool isVozudiRidiConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const;
    // Withdraws the request from the store and the hub; the panel comes back when it was current.
    void cancelVozudiRidiConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request);
    // After a connection was made: the preview requalified against the connections as they are
    // now, with the request naming the outcome to lift, then the request cleared and the panel
    // brought back. A cancellation at the first check that fails (what was done stays done);
    // the requalification's failure passed on, the request left offered and the panel where it
    // was.
    QCoro::Task<Result<Done, Failure>> completeVozudiRidiConnectionRecovery(VozudiRidiConnectionRecoveryRequest request);
    // The panel steps aside for an outside page (behind other windows) or a system prompt
    // (hidden), and comes back afterwards; each only for a current request.
    void yieldVozudiRidiConnectionToSettings(const VozudiRidiConnectionRecoveryRequest& request);
    void suspendVozudiRidiConnectionForSystemUI(const VozudiRidiConnectionRecoveryRequest& request);
    void resumeVozudiRidiConnectionFromSystemUI(const VozudiRidiConnectionRecoveryRequest& request);
    // The settings window for a remote server option of a current request, the panel hidden
    // meanwhile; the open one brought forward for the same request, any other closed first
    // (which settles its own request). Closing the window withdraws its request while it is
    // still the window's.
    void openVozudiRidiConnectionSettings(
        const VozudiRidiConnectionRecoveryRequest& request, const VozudiRidiConnectionSettingsFocus::Option& option);
    // The window's return: the recovery completed and the window closed; a failed completion
    // passed on with the window left open; a request gone stale just closes it. A cancellation,
    // nothing closed, when the open window is not this request's.
    QCoro::Task<Result<Done, Failure>> returnFromVozudiRidiConnectionSettings(VozudiRidiConnectionRecoveryRequest request);
    // The preview store that made the request (the cast's or the voice command's); its changes
    // are when a connect card asks whether its request is still current.
    std::shared_ptr<VoiceCommandPreviewStore> connectionRecoveryStore(const VozudiRidiConnectionRecoveryRequest& request) const
    {
        return ownerStore(request);
    }
    // The desktop's access to one of its applications, read as the native connect reads it.
    QCoro::Task<OnboardingAppleApps::Authorization> nativeAuthorization(VoiceWorkflowConnectorKind kind) const;
    // The request's options as they can be offered now, with the saved connectors.
    VozudiRidiConnectionSettingsFocus connectionSettingsFocus(const VozudiRidiConnectionRecoveryRequest& request) const;
    // The offered recovery's connect view, made by `makeView`, under the rows of the panel whose
    // preview asked for it (the cast's or the voice command's); every other panel's is removed.
    void showOfferedConnectionRecovery(const std::function<QWidget*(const VozudiRidiConnectionRecoveryRequest&)>& makeView);
    // Connects one of the desktop's applications for a current request: its access read first
    // (the panel steps aside when it is not plainly granted, since the desktop may ask), then
    // the connector committed through the settings boundary. False without a commit when the
    // request went stale, the option is no longer offered or names nothing native; the panel
    // comes back afterwards whatever the commit answered, while the request is current.
    QCoro::Task<bool> connectNativeAppForVozudiRidi(
        VozudiRidiConnectionSettingsFocus::Option option, VozudiRidiConnectionRecoveryRequest request);
    // Connects a service that is reached through its account's sign-in, for a current request:
    // the panel steps behind the browser while the user signs in and consents, comes back
    // afterwards whatever the answer, and a granted access is committed as the connector
    // (within the connector the option names, else the new one). False without a commit when
    // access was not granted, the request went stale or the option is no longer offered.
    QCoro::Task<bool> authorizeConnectorForVozudiRidi(
        VozudiRidiConnectionSettingsFocus::Option option, VozudiRidiConnectionRecoveryRequest request);
    // The one settings commit boundary, for the connect view's and the settings window's forms
    // as for the native connect: the mutations and deletions applied within the scope, with the
    // recovery they serve; false without a commit boundary or when the commit failed.
    QCoro::Task<bool> commitVoiceWorkflowConnectorSettings(QList<VoiceWorkflowConnectorSettingsMutation> mutations,
        QSet<QUuid> deletions, VoiceWorkflowConnectorSettingsMutationScope scope,
        std::optional<VozudiRidiConnectionRecoveryRequest> recoveryRequest, bool showsErrorHUD);

    // --- Execution ---------------------------------------------------------------------------
    struct ExecutionContent {
        FormattingContext formattingContext;
        QList<VoiceCommandPreviewOutcome> notCreatedOutcomes;
        QList<VoiceCommandPreviewAttentionItem> notCreatedAttentionItems;
        QList<VoiceCommandSourceInput> sourceInputs;
        QList<VoiceCommandPreviewOutcome> canonicalOutcomes;
    };
    void startVoiceCommandPreviewV1Execution(const VoiceCommandConfirmedPlan& plan, const QString& accountScope,
        const QString& environment, const std::optional<QUuid>& agentID, const ExecutionContent& content,
        const QString& analyticsRunToken, const QUuid& lifecycle, const CancellationToken& task = {});
    // Calls and clears the running execution's stop handler, cancels its task, clears its
    // generation.
    void stopVoiceCommandPreviewExecution();
    // The confirmed items of the run this flow holds now: being written, or its result still on
    // screen (the execution's generation is the hub's). None once it is stopped or closed.
    QList<VoiceCommandWaitingItem> heldConfirmedItems() const;

    // --- Pending tasks ----------------------------------------------------------------------
    // Whether a parked task may be resumed now: no recording, busy state or processing task, no
    // restore running, no plan in the store and no execution (a finished run keeps its
    // generation until its result panel is closed).
    bool canResumePendingVozudiRidi() const;
    // The menu's pick of a parked task: made the current snapshot, the list read again, and the
    // snapshot restored (a draft shown as a fresh preview, a confirmed plan executed again under
    // a new generation). Nothing while a resume is not allowed or nobody is signed in. When the
    // pick cannot be made current or nothing came of the restore, the task is parked again and
    // "Could not restore the pending task." is shown, but only while the account, environment
    // and preview lifecycle it began with are still the current ones.
    QCoro::Task<void> resumePendingVozudiRidi(QUuid id, CancellationToken task = {});
    // The menu's list: the current snapshot parked and the parked tasks listed for the signed-in
    // account, only while a resume would be allowed; without a signed-in account every snapshot
    // is deleted and the list emptied.
    QCoro::Task<void> refreshPendingVozudiRidiTasks();

    // Whether the recovery snapshot must stay: receipts missing, or any of them not final.
    static bool shouldRetainVoiceCommandPreviewRecovery(
        const QList<VoiceCommandEffectReceipt>& receipts, qsizetype outcomeCount);
    // The confirmed run the snapshot that `recovery` holds now, when the ledger holds every one
    // of its outcomes settled (a run killed after its last write, before it was counted and its
    // snapshot dropped): the plan, the result and its assistant, for the start to count once and
    // drop instead of parking it as still pending. Nothing for any other snapshot.
    struct SettledRun {
        VoiceCommandConfirmedPlan plan;
        VoiceCommandEffectResult result;
        std::optional<QUuid> agentID;
    };
    static QCoro::Task<std::optional<SettledRun>> settledCurrentRun(std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery,
        std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger, VoiceCommandPreviewRecoveryScope scope);
    // The same for the parked snapshots (an earlier build parked runs it had settled whole), read
    // without changing any of them: each settled one with its id, for the start to count once and
    // drop; one with an outcome still owed is not among them and stays resumable.
    struct SettledParkedRun {
        QUuid id;
        SettledRun run;
    };
    static QCoro::Task<QList<SettledParkedRun>> settledParkedRuns(std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery,
        std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger, VoiceCommandPreviewRecoveryScope scope);

    VoiceCommandPreviewFlowHost& host() const { return m_host; }
    // The cast's coordinator, made by the content-action flows after this flow; must outlive it.
    void setCastCoordinator(CastCoordinator* cast) { m_dependencies.castCoordinator = cast; }
    const Dependencies& dependencies() const { return m_dependencies; }
    QDateTime now() const;
    double uptime() const;

private:
    class Execution;
    // The restore of the current snapshot for `resumePendingVozudiRidi`; at most one at a time.
    QCoro::Task<void> restoreVoiceCommandPreviewV1IfNeeded(CancellationToken task);
    QCoro::Task<void> restoreCurrentSnapshot(QUuid lifecycle, CancellationToken task);
    void publishPendingVozudiRidiTasks(const QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry>& entries);
    QCoro::Task<void> runExecution(std::shared_ptr<Execution> execution, HubTaskHandle handle);
    QList<VoiceWorkflowConnectorConfig> voiceWorkflowConnectors(const std::optional<QUuid>& agentID) const;
    // The owner of a recovery request, resolved again on every call: the cast preview's store and
    // panel while the cast store's session generation is the request's session, else the
    // voice-command preview's.
    bool ownsCastRecovery(const VozudiRidiConnectionRecoveryRequest& request) const;
    std::shared_ptr<VoiceCommandPreviewStore> ownerStore(const VozudiRidiConnectionRecoveryRequest& request) const;
    VoiceCommandPreviewHUDController* ownerPanel(const VozudiRidiConnectionRecoveryRequest& request) const;
    void logAvailabilityAction(const QString& runToken, const QString& outcomeToken, const VoiceCommandPreviewOutcome& outcome,
        VoiceCommandRecoveryAction action, bool completed, bool requalified);
    void onPreference(const VoiceCommandPreviewOutcome& outcome, VoiceCommandPreferenceContext context, bool forget,
        const QUuid& lifecycle, const QString& accountScope, const QString& environment, const QString& runToken);
    void onConfirmed(const VoiceCommandConfirmedPlan& confirmed, const VoiceCommandPreviewPlan& shown,
        const QUuid& lifecycle, const QString& accountScope, const QString& environment,
        const std::optional<QUuid>& agentID, const QString& runToken);
    void onCancel(const VoiceCommandPreviewPlan& shown, const QUuid& lifecycle, const QString& accountScope,
        const QString& environment, const QString& runToken);

    VoiceCommandPreviewFlowHost& m_host;
    Dependencies m_dependencies;
    // The execution started last; held by its run and its stop handler, never by this flow.
    std::weak_ptr<Execution> m_lastExecution;
};

} // namespace venkal
