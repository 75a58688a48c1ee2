#pragma once

#include "app/hub/hub_task_handle.h"
#include "app/recording/recording_session.h"
#include "app/workflows/voice_command_preview_flow_host.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/errors/connector_failure.h"
#include "connectors/executor/connector_capability_presentation.h"
#include "platform/system/cancellation_token.h"
#include "platform/system/result.h"
#include "voice-commands/connector-adapter/voice_command_connector_adapter.h"
#include "voice-commands/effects/voice_command_execution_coordinator.h"
#include "voice-commands/flow/voice_command_preview_hud_controller.h"
#include "voice-commands/models/voice_command_preview_source_context.h"
#include "voice-commands/preview/voice_command_preview_backend_failure.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"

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

namespace venkal {

class FileVoiceCommandPreviewRecoveryStore;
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
    bool isCurrentVoiceCommandPreviewExecutionScope(const QString& accountScope, const QString& environment) const;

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

    // Whether the recovery snapshot must stay: receipts missing, or any of them not final.
    static bool shouldRetainVoiceCommandPreviewRecovery(
        const QList<VoiceCommandEffectReceipt>& receipts, qsizetype outcomeCount);

    VoiceCommandPreviewFlowHost& host() const { return m_host; }
    const Dependencies& dependencies() const { return m_dependencies; }
    QDateTime now() const;
    double uptime() const;

private:
    class Execution;
    QCoro::Task<void> runExecution(std::shared_ptr<Execution> execution, HubTaskHandle handle);
    QList<VoiceWorkflowConnectorConfig> voiceWorkflowConnectors(const std::optional<QUuid>& agentID) const;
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
};

} // namespace venkal
