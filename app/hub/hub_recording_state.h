#pragma once

#include "account/backend/speech/firebase_cloud_stt_provider_override.h"
#include "account/admission/values/agent_runtime_operation_cancellation.h"
#include "app/home/home_flow_recording_start.h"
#include "app/hub/hub_task_handle.h"
#include "app/recording/interaction_anchor_snapshot.h"
#include "app/hub/observed.h"
#include "insertion/injector/pending_expression_mouse_anchor_recapture.h"
#include "app/account/recording_id_token_preparation.h"
#include "app/recording/recording_session.h"
#include "insertion/hud/status_hud_lifecycle_gate.h"
#include "insertion/writeback/coordinator/voice_delivery_foreground_authority.h"
#include "app/delivery/voice_insert_fallback_state.h"
#include "insertion/writeback/identity/writeback_effect_key.h"
#include "audio/live-preview/local_live_preview_language_memory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace venkal {

class LocalLivePreviewSession;
class VoiceActivitySession;

// The hub's state for one voice recording from its start to the delivery of its result:
// the running recording and its per-recording tasks, the single tracked processing task and
// the busy state, cancellation with Escape and through panel scopes, the interaction anchors
// that name the target of a later write, and the result-time writeback bookkeeping. It lives
// on the GUI thread, owned by the hub.
//
// Every property but `localLivePreview` is observed: a write always stores the value but
// notifies only when the value changed; sessions, anchors, the HUD gate and the monitor tokens
// have no equality and notify on every write. The `modify…` functions change part of a value
// in place and notify once, without comparing.
//
// Nothing here is persisted: every launch starts from the initial values.
class HubRecordingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isBenchmarkRecording READ isBenchmarkRecording WRITE setIsBenchmarkRecording NOTIFY
            isBenchmarkRecordingChanged)
    Q_PROPERTY(QString lastTranscript READ lastTranscript WRITE setLastTranscript NOTIFY lastTranscriptChanged)
    Q_PROPERTY(QString lastCorrectedTranscript READ lastCorrectedTranscript WRITE setLastCorrectedTranscript NOTIFY
            lastCorrectedTranscriptChanged)
    Q_PROPERTY(QString lastOutput READ lastOutput WRITE setLastOutput NOTIFY lastOutputChanged)
    Q_PROPERTY(QUuid audioAccountGeneration READ audioAccountGeneration NOTIFY audioAccountGenerationChanged)
    Q_PROPERTY(bool lastVoiceEscapeCancellationDebouncesFollowUps READ lastVoiceEscapeCancellationDebouncesFollowUps
            WRITE setLastVoiceEscapeCancellationDebouncesFollowUps NOTIFY
                lastVoiceEscapeCancellationDebouncesFollowUpsChanged)

public:
    using TaskMap = QHash<QUuid, HubTaskHandle>;
    using IDTokenPreparationMap = QHash<QUuid, RecordingIDTokenPreparation>;
    using OperationCancellationMap = QHash<QUuid, std::shared_ptr<AgentRuntimeOperationCancellation>>;
    using EventMonitorTokens = QList<std::shared_ptr<void>>;

    static constexpr int kInputCancellationHUDGateCapacity = 64;
    // Escape presses this soon after one that cancelled something are swallowed.
    static constexpr double kVoiceEscapeDebounceSeconds = 0.35;

    explicit HubRecordingState(QObject* parent = nullptr);
    ~HubRecordingState() override;

    // --- Recording -----------------------------------------------------------------------

    const std::optional<RecordingSession>& session() const { return m_session; }
    void setSession(std::optional<RecordingSession> value);
    template <class F> void modifySession(F&& change)
    {
        modify(m_session, std::forward<F>(change), &HubRecordingState::sessionChanged);
    }
    // Set while a start is in progress; a second start or a cancel compares against it.
    const std::optional<QUuid>& recordingStartupID() const { return m_recordingStartupID; }
    void setRecordingStartupID(const std::optional<QUuid>& value);
    // The account data namespace the start in progress is for: the one at its start, or the
    // one an account change carried the start over to (a first guest sign-in ending during
    // it). A start whose namespace is no longer the account's is stale.
    const std::optional<QString>& recordingStartupNamespace() const { return m_recordingStartupNamespace; }
    void setRecordingStartupNamespace(const std::optional<QString>& value) { m_recordingStartupNamespace = value; }
    const std::optional<HubTaskHandle>& recordingAutoStopTask() const { return m_recordingAutoStopTask; }
    void setRecordingAutoStopTask(const std::optional<HubTaskHandle>& value);
    const std::optional<HubTaskHandle>& recordingSilenceMonitorTask() const { return m_recordingSilenceMonitorTask; }
    void setRecordingSilenceMonitorTask(const std::optional<HubTaskHandle>& value);
    const std::optional<HubTaskHandle>& recordingMeterTask() const { return m_recordingMeterTask; }
    void setRecordingMeterTask(const std::optional<HubTaskHandle>& value);
    // The running recording's detector; compared by identity.
    const std::shared_ptr<VoiceActivitySession>& recordingVoiceActivity() const { return m_recordingVoiceActivity; }
    void setRecordingVoiceActivity(std::shared_ptr<VoiceActivitySession> value);
    // Plain: nobody observes it.
    const std::shared_ptr<LocalLivePreviewSession>& localLivePreview() const { return m_localLivePreview; }
    void setLocalLivePreview(std::shared_ptr<LocalLivePreviewSession> value) { m_localLivePreview = std::move(value); }
    // The language the cloud recognizer last detected, on the standard user defaults. Plain.
    LocalLivePreviewLanguageMemory& localLivePreviewLanguageMemory() { return m_localLivePreviewLanguageMemory; }

    // The four per-recording maps hold entries only for recordings that started and have not
    // ended yet.
    const TaskMap& recordingDeliveryContextTasks() const { return m_recordingDeliveryContextTasks; }
    void setRecordingDeliveryContextTasks(TaskMap value);
    template <class F> void modifyRecordingDeliveryContextTasks(F&& change)
    {
        modify(m_recordingDeliveryContextTasks, std::forward<F>(change),
            &HubRecordingState::recordingDeliveryContextTasksChanged);
    }
    const IDTokenPreparationMap& recordingIDTokenTasks() const { return m_recordingIDTokenTasks; }
    void setRecordingIDTokenTasks(IDTokenPreparationMap value);
    template <class F> void modifyRecordingIDTokenTasks(F&& change)
    {
        modify(m_recordingIDTokenTasks, std::forward<F>(change), &HubRecordingState::recordingIDTokenTasksChanged);
    }
    const TaskMap& recordingVoiceWorkflowPrewarmTasks() const { return m_recordingVoiceWorkflowPrewarmTasks; }
    void setRecordingVoiceWorkflowPrewarmTasks(TaskMap value);
    template <class F> void modifyRecordingVoiceWorkflowPrewarmTasks(F&& change)
    {
        modify(m_recordingVoiceWorkflowPrewarmTasks, std::forward<F>(change),
            &HubRecordingState::recordingVoiceWorkflowPrewarmTasksChanged);
    }
    const TaskMap& recordingExpressionWritebackPrewarmTasks() const
    {
        return m_recordingExpressionWritebackPrewarmTasks;
    }
    void setRecordingExpressionWritebackPrewarmTasks(TaskMap value);
    template <class F> void modifyRecordingExpressionWritebackPrewarmTasks(F&& change)
    {
        modify(m_recordingExpressionWritebackPrewarmTasks, std::forward<F>(change),
            &HubRecordingState::recordingExpressionWritebackPrewarmTasksChanged);
    }
    // Cancels the recording's task in each of the four per-recording maps and removes its
    // entries. The cancel, the stop and the interruption of a recording all end with this.
    void removeRecordingTasks(const QUuid& recordingID);

    const std::optional<QString>& pendingRecordingHUDToast() const { return m_pendingRecordingHUDToast; }
    void setPendingRecordingHUDToast(const std::optional<QString>& value);
    const std::optional<HomeFlowRecordingStart>& homeFlowRecordingStart() const { return m_homeFlowRecordingStart; }
    void setHomeFlowRecordingStart(const std::optional<HomeFlowRecordingStart>& value);
    // The account generation an internal benchmark run captures.
    QUuid audioAccountGeneration() const { return m_audioAccountGeneration; }
    const std::optional<QUuid>& benchmarkStartupID() const { return m_benchmarkStartupID; }
    void setBenchmarkStartupID(const std::optional<QUuid>& value);
    bool isBenchmarkRecording() const { return m_isBenchmarkRecording; }
    void setIsBenchmarkRecording(bool value);
    FirebaseCloudSTTProviderOverride debugCloudSTTProviderOverride() const { return m_debugCloudSTTProviderOverride; }
    void setDebugCloudSTTProviderOverride(FirebaseCloudSTTProviderOverride value);

    // --- Processing and busy state -----------------------------------------------------------

    const std::optional<HubTaskHandle>& voiceProcessingTask() const { return m_voiceProcessingTask; }
    void setVoiceProcessingTask(const std::optional<HubTaskHandle>& value);
    const std::optional<QUuid>& voiceProcessingTaskID() const { return m_voiceProcessingTaskID; }
    void setVoiceProcessingTaskID(const std::optional<QUuid>& value);
    const std::optional<QUuid>& voiceProcessingBusyOwnerID() const { return m_voiceProcessingBusyOwnerID; }
    void setVoiceProcessingBusyOwnerID(const std::optional<QUuid>& value);
    bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool value);
    const std::optional<QUuid>& agentTextBusyOwnerID() const { return m_agentTextBusyOwnerID; }
    void setAgentTextBusyOwnerID(const std::optional<QUuid>& value);

    // Panel cancellation scopes.
    const std::optional<QUuid>& activeHUDProcessingCancellationID() const
    {
        return m_activeHUDProcessingCancellationID;
    }
    void setActiveHUDProcessingCancellationID(const std::optional<QUuid>& value);
    const OperationCancellationMap& hudAgentOperationCancellations() const { return m_hudAgentOperationCancellations; }
    void setHudAgentOperationCancellations(OperationCancellationMap value);
    const QSet<QUuid>& cancelledHUDProcessingCancellationIDs() const { return m_cancelledHUDProcessingCancellationIDs; }
    void setCancelledHUDProcessingCancellationIDs(QSet<QUuid> value);
    // This state's part of opening a panel scope: a new identifier becomes the active scope
    // with a fresh token and a clean cancelled mark. A scope that was active before is not
    // cancelled; it only stops being the active one.
    QUuid openHUDProcessingCancellationScope();
    // This state's part of cancelling the active panel scope: marks it cancelled, cancels its
    // token (the token stays until the scope is closed) and clears the active scope. Answers
    // the cancelled scope, none when no scope was active.
    std::optional<QUuid> cancelActiveHUDProcessingCancellationScope();
    // This state's part of closing a scope when its operation ends: every trace of it goes.
    void closeHUDProcessingCancellationScope(const QUuid& scopeID);

    // Escape.
    const std::optional<quint32>& voiceCancellationHotkeyID() const { return m_voiceCancellationHotkeyID; }
    void setVoiceCancellationHotkeyID(const std::optional<quint32>& value);
    // Keeps the shortcut that was just registered and forgets the last Escape cancellation,
    // so that the first press on the new shortcut is never taken for a follow-up.
    void adoptVoiceCancellationHotkey(quint32 hotkeyID);
    const std::optional<QDateTime>& lastVoiceEscapeCancellationAt() const { return m_lastVoiceEscapeCancellationAt; }
    void setLastVoiceEscapeCancellationAt(const std::optional<QDateTime>& value);
    bool lastVoiceEscapeCancellationDebouncesFollowUps() const
    {
        return m_lastVoiceEscapeCancellationDebouncesFollowUps;
    }
    void setLastVoiceEscapeCancellationDebouncesFollowUps(bool value);
    // Records an Escape press that cancelled something.
    void markVoiceEscapeCancellation(const QDateTime& pressedAt, bool debouncesFollowUps);
    // Whether an Escape pressed at `now` is a follow-up of the last cancelling press, to be
    // taken as handled and otherwise ignored.
    bool isVoiceEscapeFollowUp(const QDateTime& now) const;

    const StatusHUDLifecycleGate& inputCancellationHUDLifecycleGate() const
    {
        return m_inputCancellationHUDLifecycleGate;
    }
    void setInputCancellationHUDLifecycleGate(StatusHUDLifecycleGate value);
    // Whether the input-cancelled HUD may be shown for this lifecycle: true the first time
    // only. Changes the gate in place.
    bool shouldPresentInputCancelledHUD(const QString& lifecycleID);

    const QHash<QUuid, QDateTime>& recordedBuiltinAgentASRRouteAt() const { return m_recordedBuiltinAgentASRRouteAt; }
    void setRecordedBuiltinAgentASRRouteAt(QHash<QUuid, QDateTime> value);
    template <class F> void modifyRecordedBuiltinAgentASRRouteAt(F&& change)
    {
        modify(m_recordedBuiltinAgentASRRouteAt, std::forward<F>(change),
            &HubRecordingState::recordedBuiltinAgentASRRouteAtChanged);
    }

    QString lastTranscript() const { return m_lastTranscript; }
    void setLastTranscript(const QString& value);
    QString lastCorrectedTranscript() const { return m_lastCorrectedTranscript; }
    void setLastCorrectedTranscript(const QString& value);
    QString lastOutput() const { return m_lastOutput; }
    void setLastOutput(const QString& value);
    const std::optional<VoiceInsertFallbackState>& voiceInsertFallbackState() const
    {
        return m_voiceInsertFallbackState;
    }
    void setVoiceInsertFallbackState(const std::optional<VoiceInsertFallbackState>& value);

    // --- Interaction anchors -------------------------------------------------------------

    const EventMonitorTokens& interactionAnchorMonitorTokens() const { return m_interactionAnchorMonitorTokens; }
    void setInteractionAnchorMonitorTokens(EventMonitorTokens value);
    quint64 interactionAnchorEventRevision() const { return m_interactionAnchorEventRevision; }
    void setInteractionAnchorEventRevision(quint64 value);
    // Counts one observed interaction event, before the event is examined; answers its
    // revision. A search result is applied only while its revision is still the current one.
    quint64 beginInteractionAnchorEvent();
    const std::optional<QDateTime>& suppressedInteractionAnchorUntil() const
    {
        return m_suppressedInteractionAnchorUntil;
    }
    void setSuppressedInteractionAnchorUntil(const std::optional<QDateTime>& value);
    // Whether an event observed at that time may not become an anchor.
    bool isInteractionAnchorCaptureSuppressed(const QDateTime& observedAt) const;
    // Keeps events of the next `seconds` from becoming anchors (the application's own
    // shortcut is being handled), and forgets a key-down anchor recorded within that many
    // seconds of now: it was the shortcut itself.
    void suppressInteractionAnchorCapture(double seconds, const QDateTime& now);

    const std::optional<InteractionAnchorSnapshot>& lastInteractionAnchor() const { return m_lastInteractionAnchor; }
    void setLastInteractionAnchor(const std::optional<InteractionAnchorSnapshot>& value);
    const std::optional<InteractionAnchorSnapshot>& lastMouseInteractionAnchor() const
    {
        return m_lastMouseInteractionAnchor;
    }
    void setLastMouseInteractionAnchor(const std::optional<InteractionAnchorSnapshot>& value);
    const std::optional<InteractionAnchorSnapshot>& lastExpressionWritebackDestinationAuthorityAnchor() const
    {
        return m_lastExpressionWritebackDestinationAuthorityAnchor;
    }
    void setLastExpressionWritebackDestinationAuthorityAnchor(const std::optional<InteractionAnchorSnapshot>& value);
    const std::optional<QDateTime>& lastExternalMouseInteractionAt() const { return m_lastExternalMouseInteractionAt; }
    void setLastExternalMouseInteractionAt(const std::optional<QDateTime>& value);
    const std::optional<QDateTime>& lastExpressionWritebackFocusNavigationAt() const
    {
        return m_lastExpressionWritebackFocusNavigationAt;
    }
    void setLastExpressionWritebackFocusNavigationAt(const std::optional<QDateTime>& value);
    const std::optional<PendingExpressionMouseAnchorRecapture>& pendingExpressionMouseAnchorRecapture() const
    {
        return m_pendingExpressionMouseAnchorRecapture;
    }
    void setPendingExpressionMouseAnchorRecapture(const std::optional<PendingExpressionMouseAnchorRecapture>& value);

    // --- Result-time writeback -----------------------------------------------------------

    const std::optional<RecordingSession>& pendingVoiceDeliverySession() const { return m_pendingVoiceDeliverySession; }
    void setPendingVoiceDeliverySession(std::optional<RecordingSession> value);
    template <class F> void modifyPendingVoiceDeliverySession(F&& change)
    {
        modify(m_pendingVoiceDeliverySession, std::forward<F>(change),
            &HubRecordingState::pendingVoiceDeliverySessionChanged);
    }
    const VoiceDeliveryForegroundAuthority& voiceDeliveryForegroundAuthority() const
    {
        return m_voiceDeliveryForegroundAuthority;
    }
    void setVoiceDeliveryForegroundAuthority(const VoiceDeliveryForegroundAuthority& value);
    template <class F> void modifyVoiceDeliveryForegroundAuthority(F&& change)
    {
        modify(m_voiceDeliveryForegroundAuthority, std::forward<F>(change),
            &HubRecordingState::voiceDeliveryForegroundAuthorityChanged);
    }
    const std::optional<WritebackEffectKey>& frozenResultTimeWritebackKey() const
    {
        return m_frozenResultTimeWritebackKey;
    }
    void setFrozenResultTimeWritebackKey(const std::optional<WritebackEffectKey>& value);

    quint64 nextExpressionWritebackGeneration() const { return m_nextExpressionWritebackGeneration; }
    void setNextExpressionWritebackGeneration(quint64 value);
    // Advances the writeback generation counter for a recording that starts on the
    // result-time route and answers the recording's generation: never 0, so the first such
    // recording of a run gets 1, and a counter that wraps starts again at 1.
    quint64 takeNextExpressionWritebackGeneration();

    quint64 handledExpressionWritebackInteractionRevision() const
    {
        return m_handledExpressionWritebackInteractionRevision;
    }
    void setHandledExpressionWritebackInteractionRevision(quint64 value);
    const QSet<quint64>& completedExpressionWritebackInteractionRevisions() const
    {
        return m_completedExpressionWritebackInteractionRevisions;
    }
    void setCompletedExpressionWritebackInteractionRevisions(QSet<quint64> value);
    // Marks one interaction revision handled. The handled mark only moves over an unbroken
    // run: it ends as the largest h such that every revision 1 to h has been marked; a
    // revision marked early waits in the completed set until the gap below it closes.
    void markExpressionWritebackInteractionHandled(quint64 revision);

    // --- Account change ------------------------------------------------------------------
    // One operation per fate of the "On account change" column. The account change calls
    // them in its own order, between the steps of the other sections. Fates that need other
    // parts of the hub (cancelling the recording or the benchmark recording, cancelling the
    // processing task with its source, cancelling the result-time writeback) belong to the
    // hub; they read this state (`recordingStartupID`, `benchmarkStartupID`,
    // `voiceProcessingTaskID`, `pendingVoiceDeliverySession`) to decide.

    // `audioAccountGeneration`: replaced by a new identifier.
    void replaceAudioAccountGeneration();
    // `agentTextBusyOwnerID`: cleared.
    void clearAgentTextBusyOwner();
    // `activeHUDProcessingCancellationID`, `hudAgentOperationCancellations`: the scope is
    // cancelled, through cancelActiveHUDProcessingCancellationScope() above.
    // `recordingIDTokenTasks`: every entry's task is cancelled, and the map is emptied.
    void cancelRecordingIDTokenTasks();
    // `voiceProcessingTask`: cancelled; `voiceProcessingTaskID` and `voiceProcessingBusyOwnerID`:
    // cleared; `isBusy`: false. The processing task's own cancellation (with its source) comes
    // first, from the hub.
    void clearVoiceProcessingTask();
    // `recordingAutoStopTask`, `recordingSilenceMonitorTask`: cancelled.
    void cancelRecordingAutoStopMonitors();
    // `voiceCancellationHotkeyID`: uninstalled. Clears the identifier and answers it, so that
    // the hub unregisters that shortcut; none when no shortcut was installed.
    std::optional<quint32> takeVoiceCancellationHotkeyID();
    // `lastTranscript`, `lastCorrectedTranscript`, `lastOutput`: cleared.
    void clearLastDictationTexts();

signals:
    void sessionChanged();
    void recordingStartupIDChanged();
    void recordingAutoStopTaskChanged();
    void recordingSilenceMonitorTaskChanged();
    void recordingMeterTaskChanged();
    void recordingVoiceActivityChanged();
    void recordingDeliveryContextTasksChanged();
    void recordingIDTokenTasksChanged();
    void recordingVoiceWorkflowPrewarmTasksChanged();
    void recordingExpressionWritebackPrewarmTasksChanged();
    void pendingRecordingHUDToastChanged();
    void homeFlowRecordingStartChanged();
    void audioAccountGenerationChanged();
    void benchmarkStartupIDChanged();
    void isBenchmarkRecordingChanged();
    void debugCloudSTTProviderOverrideChanged();

    void voiceProcessingTaskChanged();
    void voiceProcessingTaskIDChanged();
    void voiceProcessingBusyOwnerIDChanged();
    void isBusyChanged();
    void agentTextBusyOwnerIDChanged();
    void activeHUDProcessingCancellationIDChanged();
    void hudAgentOperationCancellationsChanged();
    void cancelledHUDProcessingCancellationIDsChanged();
    void voiceCancellationHotkeyIDChanged();
    void lastVoiceEscapeCancellationAtChanged();
    void lastVoiceEscapeCancellationDebouncesFollowUpsChanged();
    void inputCancellationHUDLifecycleGateChanged();
    void recordedBuiltinAgentASRRouteAtChanged();
    void lastTranscriptChanged();
    void lastCorrectedTranscriptChanged();
    void lastOutputChanged();
    void voiceInsertFallbackStateChanged();

    void interactionAnchorMonitorTokensChanged();
    void interactionAnchorEventRevisionChanged();
    void suppressedInteractionAnchorUntilChanged();
    void lastInteractionAnchorChanged();
    void lastMouseInteractionAnchorChanged();
    void lastExpressionWritebackDestinationAuthorityAnchorChanged();
    void lastExternalMouseInteractionAtChanged();
    void lastExpressionWritebackFocusNavigationAtChanged();
    void pendingExpressionMouseAnchorRecaptureChanged();

    void pendingVoiceDeliverySessionChanged();
    void voiceDeliveryForegroundAuthorityChanged();
    void frozenResultTimeWritebackKeyChanged();
    void nextExpressionWritebackGenerationChanged();
    void handledExpressionWritebackInteractionRevisionChanged();
    void completedExpressionWritebackInteractionRevisionsChanged();

private:
    using Signal = void (HubRecordingState::*)();

    // The notification rule: always store, notify only on a change.
    template <class T, class U> void write(T& slot, U&& value, Signal changed)
    {
        if (storeObserved(slot, std::forward<U>(value)))
            Q_EMIT(this->*changed)();
    }
    // For values the hub treats as having no equality, even where the type defines one.
    template <class T, class U> void writeAlwaysNotifying(T& slot, U&& value, Signal changed)
    {
        slot = std::forward<U>(value);
        Q_EMIT(this->*changed)();
    }
    // One read-modify-write of the whole value; notifies without comparing.
    template <class T, class F> void modify(T& slot, F&& change, Signal changed)
    {
        std::forward<F>(change)(slot);
        Q_EMIT(this->*changed)();
    }

    // Recording.
    std::optional<RecordingSession> m_session;
    std::optional<QUuid> m_recordingStartupID;
    std::optional<QString> m_recordingStartupNamespace;
    std::optional<HubTaskHandle> m_recordingAutoStopTask;
    std::optional<HubTaskHandle> m_recordingSilenceMonitorTask;
    std::optional<HubTaskHandle> m_recordingMeterTask;
    std::shared_ptr<VoiceActivitySession> m_recordingVoiceActivity;
    std::shared_ptr<LocalLivePreviewSession> m_localLivePreview;
    LocalLivePreviewLanguageMemory m_localLivePreviewLanguageMemory;
    TaskMap m_recordingDeliveryContextTasks;
    IDTokenPreparationMap m_recordingIDTokenTasks;
    TaskMap m_recordingVoiceWorkflowPrewarmTasks;
    TaskMap m_recordingExpressionWritebackPrewarmTasks;
    std::optional<QString> m_pendingRecordingHUDToast;
    std::optional<HomeFlowRecordingStart> m_homeFlowRecordingStart;
    QUuid m_audioAccountGeneration;
    std::optional<QUuid> m_benchmarkStartupID;
    bool m_isBenchmarkRecording = false;
    FirebaseCloudSTTProviderOverride m_debugCloudSTTProviderOverride = FirebaseCloudSTTProviderOverride::automatic;

    // Processing and busy state.
    std::optional<HubTaskHandle> m_voiceProcessingTask;
    std::optional<QUuid> m_voiceProcessingTaskID;
    std::optional<QUuid> m_voiceProcessingBusyOwnerID;
    bool m_isBusy = false;
    std::optional<QUuid> m_agentTextBusyOwnerID;
    std::optional<QUuid> m_activeHUDProcessingCancellationID;
    OperationCancellationMap m_hudAgentOperationCancellations;
    QSet<QUuid> m_cancelledHUDProcessingCancellationIDs;
    std::optional<quint32> m_voiceCancellationHotkeyID;
    std::optional<QDateTime> m_lastVoiceEscapeCancellationAt;
    bool m_lastVoiceEscapeCancellationDebouncesFollowUps = false;
    StatusHUDLifecycleGate m_inputCancellationHUDLifecycleGate { kInputCancellationHUDGateCapacity };
    QHash<QUuid, QDateTime> m_recordedBuiltinAgentASRRouteAt;
    QString m_lastTranscript;
    QString m_lastCorrectedTranscript;
    QString m_lastOutput;
    std::optional<VoiceInsertFallbackState> m_voiceInsertFallbackState;

    // Interaction anchors.
    EventMonitorTokens m_interactionAnchorMonitorTokens;
    quint64 m_interactionAnchorEventRevision = 0;
    std::optional<QDateTime> m_suppressedInteractionAnchorUntil;
    std::optional<InteractionAnchorSnapshot> m_lastInteractionAnchor;
    std::optional<InteractionAnchorSnapshot> m_lastMouseInteractionAnchor;
    std::optional<InteractionAnchorSnapshot> m_lastExpressionWritebackDestinationAuthorityAnchor;
    std::optional<QDateTime> m_lastExternalMouseInteractionAt;
    std::optional<QDateTime> m_lastExpressionWritebackFocusNavigationAt;
    std::optional<PendingExpressionMouseAnchorRecapture> m_pendingExpressionMouseAnchorRecapture;

    // Result-time writeback.
    std::optional<RecordingSession> m_pendingVoiceDeliverySession;
    VoiceDeliveryForegroundAuthority m_voiceDeliveryForegroundAuthority;
    std::optional<WritebackEffectKey> m_frozenResultTimeWritebackKey;
    quint64 m_nextExpressionWritebackGeneration = 0;
    quint64 m_handledExpressionWritebackInteractionRevision = 0;
    QSet<quint64> m_completedExpressionWritebackInteractionRevisions;
};

} // namespace venkal
