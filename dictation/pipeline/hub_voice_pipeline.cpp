#include "dictation/pipeline/hub_voice_pipeline.h"

#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_values.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/errors/app_error_details.h"
#include "app/errors/caught_error.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/earlier_runs_history_recovery.h"
#include "dictation/routes/app_state_routes.h"
#include "app/hub/hub_live_preview.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/storage/firebase_local_data_scope.h"
#include "dictation/pipeline/failed_recording_store.h"
#include "dictation/pipeline/failed_voice_input_audio_directory.h"
#include "dictation/pipeline/kept_recording_session.h"
#include "dictation/pipeline/kept_recordings_notifier.h"
#include "dictation/pipeline/leftover_recording.h"
#include "dictation/recording/voice_processing_cancellation_owner.h"
#include "app/settings/settings_model.h"
#include "account/signin/firebase_authenticated_user.h"
#include "app/shell/runtime_status_model.h"
#include "audio/analysis/audio_boundary_trimmer.h"
#include "audio/recording/audio_recorder.h"
#include "audio/diagnostics/voice_input_audio_diagnostics_worker.h"
#include "account/admission/lifecycle/runtime_admission_lifecycle.h"
#include "dictation/pipeline/hub_voice_success_sinks.h"
#include "dictation/pipeline/opaque_text_pasteboard_copy.h"
#include "dictation/pipeline/pipeline_timing_marks.h"
#include "dictation/pipeline/voice_reinsert_typing.h"
#include "dictation/pipeline/voice_pipeline_driver.h"
#include "dictation/pipeline/voice_pipeline_host.h"
#include "dictation/pipeline/voice_result_delivery.h"
#include "dictation/pipeline/voice_success_accounting.h"
#include "dictation/recording/recording_control_service.h"
#include "dictation/routes/captured_audio_routes.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "dictation/writeback/handled_interaction_wait.h"
#include "dictation/writeback/interaction_anchor_recording_service.h"
#include <qcoro/qcorotask.h>
#include "insertion/focus/common_text_reader.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "app/localization/localized_row_time.h"
#include "app/localization/venkal_copy.h"
#include "insertion/injector/text_injector.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "insertion/writer/unicode_typing.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "learning/dictionary/personal_dictionary_engine.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/process/environment.h"
#include "platform/system/time/monotonic_clock.h"

#include <QTimer>
#include <QLoggingCategory>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cerrno>

Q_DECLARE_LOGGING_CATEGORY(lcVoicePipeline)

namespace venkal {

using interface_language::localized;

namespace {

// Leftover recordings kept at this start whose room cost an older kept one: their offer says
// so, once. The start's sweep may run off the GUI thread.
struct LeftoversThatDisplacedOthers {
    QMutex lock;
    QSet<QUuid> ids;
};
LeftoversThatDisplacedOthers& leftoversThatDisplacedOthers()
{
    static LeftoversThatDisplacedOthers leftovers;
    return leftovers;
}
void noteLeftoverThatDisplacedOthers(const QUuid& dictationID)
{
    LeftoversThatDisplacedOthers& leftovers = leftoversThatDisplacedOthers();
    const QMutexLocker locked(&leftovers.lock);
    leftovers.ids.insert(dictationID);
}
// True once for a leftover noted.
bool takeLeftoverThatDisplacedOthers(const QUuid& dictationID)
{
    LeftoversThatDisplacedOthers& leftovers = leftoversThatDisplacedOthers();
    const QMutexLocker locked(&leftovers.lock);
    return leftovers.ids.remove(dictationID);
}

// The bound made room on a take-over by removing takes the person was still offered: the next
// offer (the newest kept take's) says so, as a failure's panel does, and the log names how many.
void noteTakeOverThatDisplacedOthers(const FailedRecordingStore& into, int displaced)
{
    if (displaced <= 0)
        return;
    const QStringList kept = into.recordings();
    qCWarning(lcVoicePipeline) << "the take-over of kept recordings went past the bound;" << displaced
                               << "older kept recordings discarded to make room";
    if (!kept.isEmpty())
        noteLeftoverThatDisplacedOthers(QUuid::fromString(QFileInfo(kept.first()).completeBaseName()));
}

constexpr auto kHubVoicePipelineObjectName = "venkalHubVoicePipeline";
// The offer of a kept recording stays long enough to be read and answered; the recording
// stays kept after it (bounded in count and age).
constexpr double kKeptRecordingOfferSeconds = 30.0;
constexpr auto kHubVoiceInstructionRouteObjectName = "venkalHubVoiceInstructionRoute";
constexpr auto kKeptRecordingsNotifierObjectName = "venkalKeptRecordingsNotifier";

// An account's own folder of kept recordings ("local" before any account).
FailedRecordingStore hubFailedRecordingsOf(const std::optional<QString>& dataNamespace)
{
    return FailedRecordingStore(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/")
        + FailedRecordingStore::accountFolderName(dataNamespace));
}

FailedRecordingStore hubFailedRecordings(const AppState& hub)
{
    return hubFailedRecordingsOf(hub.firebaseDataNamespace());
}

// Keeps a take for the person and tells the views that list kept recordings. A failed run's
// take stays with the account it was spoken for. One whose account went while it was under way
// (a refused sign-in, a sign-out) belongs to no account this program can still reach: left in
// that account's folder, no guest that follows would ever see it. It is kept with the account
// that has taken its place, or, while none has (the change may still be under way), in the
// folder of no account, which whoever is signed in next takes over: the person signed in again,
// or the guest that follows.
std::optional<QString> keptForSession(AppState& hub, const QString& filePath, const RecordingSession& session,
    bool accountWent, int& error, int* displaced = nullptr)
{
    const std::optional<QString>& spokenFor = session.homeWorkflowActivityScope.firebaseDataNamespace;
    const std::optional<QString> current = hub.firebaseDataNamespace();
    std::optional<QString> owner = spokenFor ? spokenFor : current;
    if (accountWent)
        owner = current != spokenFor ? current : std::nullopt;
    std::optional<QString> kept = hubFailedRecordingsOf(owner).keep(
        filePath, session.id, QDateTime::currentDateTimeUtc(), KeptRecordingSession::describe(session), &error, displaced);
    emit hubKeptRecordingsNotifier(hub).changed();
    return kept;
}

// The installed spoken-instruction route, a child of the hub of its own so it can be set before
// the first recording made the pipeline's host.
class HubVoiceInstructionRouteHolder final : public QObject {
public:
    HubVoiceInstructionRouteHolder(AppState& hub, HubVoiceInstructionRoute route)
        : QObject(&hub), route(std::move(route))
    {
        setObjectName(QLatin1String(kHubVoiceInstructionRouteObjectName));
    }
    HubVoiceInstructionRoute route;
};

// The pipeline's view of the hub. Everything it reads or changes goes through the hub's
// sections and recording control; what the hub does not have yet answers as an empty feature.
class HubVoicePipelineHost final : public VoicePipelineHost, public VoiceResultDeliveryHost {
public:
    HubVoicePipelineHost(AppState& hub, RecordingControlService& control, VoiceProcessingCancellationOwner& cancellations,
        InteractionAnchorRecordingService* anchors)
        : m_hub(hub), m_control(&control), m_cancellations(cancellations), m_anchors(anchors)
    {
    }

    std::weak_ptr<HubVoicePipelineHost> self;

    // --- Shared -------------------------------------------------------------------------------
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    double uptimeSeconds() const override { return MonotonicClock::uptimeSeconds(); }
    quint64 uptimeNanoseconds() const override { return MonotonicClock::uptimeNanoseconds(); }
    InterfaceLanguage interfaceLanguage() const override { return m_hub.settingsModel().value().interfaceLanguage; }
    bool isInternalTestMode() const override { return VenkalRuntimeFeatures::internalTestMode(); }
    // The keyring said it is locked or slow, or the stored session is still being read from it
    // (its unlock prompt up, unanswered, says nothing of itself).
    bool isWaitingForKeyring() const override
    {
        return m_hub.account().isWaitingForKeyring() || m_hub.isAwaitingStartupAccount();
    }
    std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const override
    {
        return m_hub.expressionAgent(id);
    }
    AnalyticsParameters analyticsAgentParameters(const ExpressionAgent& agent) const override
    {
        return VoicePipelineHost::analyticsAgentParameters(agent);
    }
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override
    {
        m_hub.analytics().logEvent(name, parameters);
    }
    void setStatusMessage(const QString& message) override { m_hub.runtimeStatus().setStatusMessage(message); }
    // A message still being read on the panel (the microphone stopped) stays its time.
    void hideStatusHUD() override { m_hub.statusHUD().hideOnceToastIsRead(StatusHUDController::DismissReason::manual); }
    void setLastOutput(const QString& text) override { m_hub.recording().setLastOutput(text); }
    std::optional<RecordingSession> pendingVoiceDeliverySession() const override
    {
        return m_hub.recording().pendingVoiceDeliverySession();
    }

    // --- Recording state ----------------------------------------------------------------------
    std::optional<RecordingSession> session() const override { return m_hub.recording().session(); }
    void endRecordingSession() override
    {
        m_hub.setIsRecording(false);
        m_hub.recording().setSession(std::nullopt);
    }
    std::optional<QUuid> voiceProcessingTaskID() const override { return m_hub.recording().voiceProcessingTaskID(); }
    void setPendingVoiceDeliverySession(std::optional<RecordingSession> session) override
    {
        m_hub.recording().setPendingVoiceDeliverySession(std::move(session));
    }
    QUuid agentAccountGeneration() const override { return m_hub.account().agentAccountGeneration(); }
    VoiceProcessingCancellationOwner& voiceProcessingCancellations() override { return m_cancellations; }
    std::optional<PendingDeliveryContext> takeDeliveryContextTask(const QUuid& recordingID) override
    {
        std::optional<HubTaskHandle> handle;
        m_hub.recording().modifyRecordingDeliveryContextTasks([&](HubRecordingState::TaskMap& tasks) {
            if (auto it = tasks.find(recordingID); it != tasks.end()) {
                handle = *it;
                tasks.erase(it);
            }
        });
        if (!handle)
            return std::nullopt;
        // The task's value is the recording's own context until the focus capture hands one over.
        PendingDeliveryContext pending;
        pending.cancel = [handle] { handle->cancel(); };
        return pending;
    }
    void cancelRecordingMonitors() override
    {
        HubRecordingState& recording = m_hub.recording();
        if (recording.recordingAutoStopTask())
            recording.recordingAutoStopTask()->cancel();
        recording.setRecordingAutoStopTask(std::nullopt);
        if (recording.recordingSilenceMonitorTask())
            recording.recordingSilenceMonitorTask()->cancel();
        recording.setRecordingSilenceMonitorTask(std::nullopt);
    }
    void stopRecordingHUD() override
    {
        if (m_control)
            m_control->stopRecordingHUD();
    }
    void finishLivePreviewSpeaking(const QUuid& recordingID) override { HubLivePreview::finishSpeaking(m_hub, recordingID); }
    void beginTrackedVoiceProcessingBusy(const QUuid& taskID) override
    {
        if (m_control)
            m_control->beginTrackedVoiceProcessingBusy(taskID);
    }
    void finishTrackedVoiceProcessingBusy(const QUuid& taskID) override
    {
        if (m_control)
            m_control->finishTrackedVoiceProcessingBusy(taskID);
    }
    void installVoiceCancellationHotkeyIfNeeded() override
    {
        if (m_control)
            m_control->installVoiceCancellationHotkeyIfNeeded();
    }
    void presentProcessingHUD(const RecordingSession& session) override
    {
        if (m_control)
            m_control->presentProcessingHUD(session.operation, session.agentID);
    }
    void finishRecordingRun(const RecordingSession& session, bool cancelled) override
    {
        Q_UNUSED(cancelled);
        HubRecordingState& recording = m_hub.recording();
        recording.modifyRecordingIDTokenTasks([&](HubRecordingState::IDTokenPreparationMap& tasks) {
            if (auto it = tasks.find(session.id); it != tasks.end()) {
                it->task.cancel();
                tasks.erase(it);
            }
        });
        if (m_hub.account().hasRuntimeAdmissionLifecycle())
            m_hub.account().runtimeAdmissionLifecycle().invalidate(session.id);
        auto drop = [&](HubRecordingState::TaskMap& tasks) {
            if (auto it = tasks.find(session.id); it != tasks.end()) {
                it->cancel();
                tasks.erase(it);
            }
        };
        recording.modifyRecordingVoiceWorkflowPrewarmTasks(drop);
        recording.modifyRecordingExpressionWritebackPrewarmTasks(drop);
        HubLivePreview::processingEnded(m_hub, session.id);
    }

    // --- Recorder and audio ---------------------------------------------------------------------
    QCoro::Task<std::optional<QString>> stopRecorder() override
    {
        if (!m_control || !m_control->recorder())
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> stopping = m_control->stopRecorderForProcessing();
        co_return co_await std::move(stopping);
    }
    bool recordingEndedByItself() const override { return m_control && m_control->lastStopEndedByItself(); }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override
    {
        AudioRecorder* recorder = m_control ? m_control->recorder() : nullptr;
        return recorder ? recorder->lastRecordedInputDevice() : std::nullopt;
    }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override
    {
        AudioRecorder* recorder = m_control ? m_control->recorder() : nullptr;
        return recorder ? recorder->lastInputDeviceRestoreResult() : AudioInputDeviceRestoreResult {};
    }
    QCoro::Task<VoiceInputAudioDiagnostics> captureAudioDiagnostics(
        QString filePath, std::optional<AudioInputDeviceInfo> device) override
    {
        const VoiceInputAudioDiagnosticsWorker worker = VoiceInputAudioDiagnosticsWorker::live();
        QCoro::Task<VoiceInputAudioDiagnostics> measuring = worker.capture(filePath, device);
        co_return co_await std::move(measuring);
    }
    QCoro::Task<AudioBoundaryTrimResult> prepareAudio(QString filePath) override
    {
        QCoro::Task<AudioBoundaryTrimResult> preparing = AudioBoundaryTrimmer::prepareInBackground(filePath);
        co_return co_await std::move(preparing);
    }
    void updateInputDeviceHistory(const std::optional<QString>& uid, bool isGood, const std::optional<QString>& badReason,
        const std::optional<QString>& selectedBy) override
    {
        Q_UNUSED(uid);
        Q_UNUSED(isGood);
        Q_UNUSED(badReason);
        Q_UNUSED(selectedBy);
        // The device history store belongs to recording control's defaults; it records at
        // the recorder's own measurement.
    }
    std::optional<QString> failedAudioDirectory() const override { return failedVoiceInputAudioDirectoryURL(); }

    // --- Routes ---------------------------------------------------------------------------------
    QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> processCapturedAudio(QString filePath,
        RecordingSession session, QDateTime sessionStartedAt, double stopRequestedUptime,
        PipelineClientTimingV5 clientTiming) override
    {
        CapturedAudioInput input;
        input.filePath = filePath;
        input.session = session;
        input.sessionStartedAt = sessionStartedAt;
        input.stopRequestedUptime = stopRequestedUptime;
        input.clientTiming = clientTiming;
        QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> routing = routeCapturedAudio(std::move(input));
        co_return co_await std::move(routing);
    }

    // The Smart Actions panel's spoken instruction, through the route its feature installed.
    bool isSmartProcessingVoiceCommandSession(const RecordingSession& session) const override
    {
        const HubVoiceInstructionRoute* route = voiceInstructionRoute();
        return route && route->accepts && route->accepts(session);
    }
    std::optional<VoiceInstructionContent> smartProcessingVoiceCommandContent(const RecordingSession& session) const override
    {
        const HubVoiceInstructionRoute* route = voiceInstructionRoute();
        return route && route->content ? route->content(session) : std::nullopt;
    }
    void presentSmartProcessingVoiceCommandProcessingHUD(const QUuid& agentID) override
    {
        if (const HubVoiceInstructionRoute* route = voiceInstructionRoute(); route && route->presentProcessing)
            route->presentProcessing(agentID);
    }
    void resetSmartProcessingVoiceCommandRecordingState() override
    {
        if (const HubVoiceInstructionRoute* route = voiceInstructionRoute(); route && route->resetRecordingState)
            route->resetRecordingState();
    }
    void tellSmartProcessingVoiceCommandFailure(const QString& message) override
    {
        if (const HubVoiceInstructionRoute* route = voiceInstructionRoute(); route && route->failed)
            route->failed(message);
    }
    QCoro::Task<std::optional<VoiceRouteError>> processSmartProcessingVoiceCommandRecording(QString filePath,
        RecordingSession session, QDateTime pipelineStartedAt, double recordingDuration,
        std::optional<AudioProcessingDuration> audioProcessingDuration) override
    {
        const HubVoiceInstructionRoute* route = voiceInstructionRoute();
        if (!route || !route->process) {
            QCoro::Task<std::optional<VoiceRouteError>> none = VoicePipelineHost::processSmartProcessingVoiceCommandRecording(
                std::move(filePath), std::move(session), pipelineStartedAt, recordingDuration, audioProcessingDuration);
            co_return co_await std::move(none);
        }
        // The instruction is transcribed for the session the feature derives, with no stop
        // timing of its own; the user never sees the text as such.
        std::weak_ptr<HubVoicePipelineHost> weak = self;
        HubVoiceInstructionRoute::Transcriber transcribe = [weak, filePath](RecordingSession derived)
            -> QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> {
            const std::shared_ptr<HubVoicePipelineHost> host = weak.lock();
            if (!host)
                co_return Unexpected(VoiceRouteError::cancelled());
            CapturedAudioInput input;
            input.filePath = filePath;
            input.sessionStartedAt = derived.startedAt;
            input.session = std::move(derived);
            input.resultUsage = FirebaseExpressionPolishResultUsage::internalInstruction;
            QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> routing = host->routeCapturedAudio(std::move(input));
            co_return co_await std::move(routing);
        };
        QCoro::Task<std::optional<VoiceRouteError>> running
            = route->process(std::move(session), pipelineStartedAt, recordingDuration, audioProcessingDuration, std::move(transcribe));
        co_return co_await std::move(running);
    }

    QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> routeCapturedAudio(CapturedAudioInput input)
    {
        PipelineHubService* pipeline = m_hub.services().pipeline.get();
        DictationRoutesHost* routesHost = pipeline ? pipeline->dictationRoutesHost(m_hub) : nullptr;
        if (const std::optional<HubTaskHandle>& task = m_hub.recording().voiceProcessingTask())
            input.cancellation = task->token();
        if (!routesHost) {
            // No service replaces them: the routes run over the hub's own workspace, token
            // front and admission.
            QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> hubRouting
                = venkal::processCapturedAudio(m_hub, std::move(input));
            co_return co_await std::move(hubRouting);
        }
        CapturedAudioRoutes routes(*routesHost);
        QCoro::Task<CapturedAudioRoutes::RouteResult> routing = routes.processCapturedAudio(input);
        co_return co_await std::move(routing);
    }

    // A voice command goes to the preview flow when the build has one; without it the
    // recording has nowhere to go, as the pipeline's own answer says.
    QCoro::Task<std::optional<VoiceRouteError>> processVoiceCommandPreviewRecording(
        QString filePath, RecordingSession session) override
    {
        VoiceCommandPreviewHubService* flow = m_hub.services().voiceCommandPreview.get();
        if (!flow) {
            QCoro::Task<std::optional<VoiceRouteError>> none
                = VoicePipelineHost::processVoiceCommandPreviewRecording(std::move(filePath), std::move(session));
            co_return co_await std::move(none);
        }
        CancellationToken cancellation;
        if (const std::optional<HubTaskHandle>& task = m_hub.recording().voiceProcessingTask())
            cancellation = task->token();
        QCoro::Task<std::optional<VoiceCommandPreviewHubService::RunFailure>> running
            = flow->processVoiceCommandPreviewRecording(std::move(filePath), std::move(session), cancellation);
        const std::optional<VoiceCommandPreviewHubService::RunFailure> failed = co_await std::move(running);
        if (!failed)
            co_return std::nullopt;
        if (failed->cancelled)
            co_return VoiceRouteError::cancelled();
        if (failed->reason)
            co_return VoiceRouteError::reported(failed->reason, failed->detail);
        // The planning request's body had no room on this machine: told as the disk, as a
        // dictation's upload is, and the take kept as for any request that got no answer.
        if (failed->unwrittenBodyError != 0)
            co_return VoiceRouteError::unwrittenRequestBody(failed->detail, failed->unwrittenBodyError);
        co_return VoiceRouteError::network(failed->detail);
    }

    // --- Dictionary and learning ------------------------------------------------------------------
    PersonalDictionaryCorrectionResult applyDictionaryCorrections(
        const QString& text, const std::optional<TranslationTargetLanguage>& language) const override
    {
        return m_dictionaryEngine.applyCorrections(text, m_hub.userData().personalDictionaryEntries(), language);
    }
    bool validatesCorrectionResult(const QString& original, const PersonalDictionaryCorrectionResult& result) const override
    {
        return m_dictionaryEngine.validatesCorrectionResult(original, result);
    }
    void recordAppliedDictionaryCorrections(const QList<AppliedDictionaryCorrection>& corrections) override
    {
        m_hub.recordAppliedDictionaryCorrections(corrections);
    }
    // The language the user fixed for speaking, if any, is the transcript's language.
    std::optional<TranslationTargetLanguage> fixedInputDictionaryLanguage() const override
    {
        return m_hub.userData().workspace().inputPreferences.preferredAgentOutputLanguage();
    }
    std::optional<TranslationTargetLanguage> resolvedOutputLanguage(
        const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID, const QString& transcript) const override
    {
        Q_UNUSED(agentID);
        Q_UNUSED(transcript);
        return operation.targetLanguage();
    }
    void consumeTranslationLearning(
        const ProcessedCapturedAudioResult& result, const RecordingSession& session, double recordingDuration) override
    {
        m_hub.consumeTranslationLearning(result, session, recordingDuration);
    }
    // Correction learning's consent, and the permission to observe one write-back's field.
    bool correctionLearningConsentEnabled() const override
    {
        return m_hub.userData().workspace().inputPreferences.correctionLearningConsent
            == CorrectionLearningConsent::enabled;
    }
    bool correctionLearningConsentNotAsked() const override
    {
        return m_hub.userData().workspace().inputPreferences.correctionLearningConsent
            == CorrectionLearningConsent::notAsked;
    }
    bool registerCorrectionObservation(const WritebackEffectKey& key) override
    {
        const auto token = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(key.sessionID, key.generation);
        return m_hub.correctionObservationAuthorizationRegistry()->registerToken(token, key)
            == CorrectionObservationAuthorizationRegistrationResult::registered;
    }
    void presentCorrectionLearningConsent() override
    {
        if (LearningHubService* learning = m_hub.services().learning.get())
            learning->presentCorrectionLearningConsent(QStringLiteral("first_opportunity"));
    }
    void setLastTranscript(const QString& text) override { m_hub.recording().setLastTranscript(text); }
    void setLastCorrectedTranscript(const QString& text) override { m_hub.recording().setLastCorrectedTranscript(text); }

    // --- Presentation -----------------------------------------------------------------------------
    void showToast(const QString& text, double autoHideAfter) override { m_hub.statusHUD().showToast(text, autoHideAfter); }
    void presentErrorHUD(const QString& title, const QString& detail, const QString& area) override
    {
        m_hub.errorCenter().recordAppError(title, detail, area, std::nullopt, {});
        showErrorPresentation(title, detail);
    }
    void presentVoiceFailureHUD(const QString& title, const QString& message) override
    {
        // The title alone ("Try again") leaves the user guessing: the panel names the cause
        // in the words the tray menu and the error center use.
        showErrorPresentation(title, message, true);
    }
    std::optional<QString> keepFailedRecording(
        const QString& filePath, const RecordingSession& session, int& error, int& displaced) override
    {
        const bool accountWent
            = m_cancellations.sourceForRecording(session.id) == VoiceProcessingCancellationSource::identityChanged;
        return keptForSession(m_hub, filePath, session, accountWent, error, &displaced);
    }
    int copyKeptRecordingForSending(const QString& keptRecording, const QString& copy) override
    {
        // A full disk is made on demand in internal test mode: a test desktop cannot fill a
        // small file system of its own without root.
        if (isInternalTestMode()
            && Environment::value(QLatin1String("VENKAL_TEST_SEND_AGAIN_DISK_FULL")) == std::optional(QStringLiteral("1")))
            return ENOSPC;
        return VoicePipelineHost::copyKeptRecordingForSending(keptRecording, copy);
    }
    void removeFailedRecording(const RecordingSession& session) override
    {
        if (failedRecordings().remove(session.id))
            emit hubKeptRecordingsNotifier(m_hub).changed();
    }
    void releaseSentFailedRecording(const RecordingSession& session) override
    {
        // Words offered in the fallback panel while History cannot be written live only in
        // this run: the recording is all a kill leaves of them, so it stays kept and offered.
        std::weak_ptr<HubVoicePipelineHost> weak = self;
        QCoro::connect(historyKeepsWordsOf(m_hub, session.id), &m_hub, [weak, session](bool kept) {
            auto host = weak.lock();
            if (!host)
                return;
            if (kept) {
                host->removeFailedRecording(session);
                return;
            }
            qCWarning(lcVoicePipeline).noquote() << "the words of" << session.id.toString(QUuid::WithoutBraces)
                                                 << "are not in History on disk and the ledger holds no record of them:"
                                                    " the recording stays kept and offered";
        });
    }
    void presentKeptRecordingFailureHUD(
        const QString& title, const QString& message, const RecordingSession& session, bool offersSendAgain) override
    {
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = title;
        presentation.detail = message;
        presentation.showsDetail = !message.isEmpty() && message != title;
        presentation.progressStartedAt = now();
        presentation.entrance = StatusHUDController::Entrance::animated;
        const InterfaceLanguage language = interfaceLanguage();
        QPointer<RecordingControlService> control = m_control;
        std::weak_ptr<HubVoicePipelineHost> weak = self;
        StatusHUDController::Action sendAgain;
        sendAgain.title = localized(language, QStringLiteral("重新发送"), QStringLiteral("Send again"));
        sendAgain.handler = [control, session] {
            if (control)
                control->resendFailedRecording(session);
        };
        StatusHUDController::Action discard;
        discard.title = localized(language, QStringLiteral("丢弃"), QStringLiteral("Discard"));
        discard.role = StatusHUDController::Action::Role::secondary;
        discard.handler = [weak, session] {
            if (auto host = weak.lock()) {
                host->removeFailedRecording(session);
                host->m_hub.statusHUD().hide(StatusHUDController::DismissReason::manual);
            }
        };
        if (!offersSendAgain) {
            // Sending again fails the same way until the person acts (an update): the take stays
            // kept, and only its discard is offered now.
            discard.role = StatusHUDController::Action::Role::primary;
            presentation.actions = { discard };
            qCInfo(lcVoicePipeline).noquote() << "the recording of" << session.id.toString(QUuid::WithoutBraces)
                                                 << "is kept and offered: Discard";
            m_hub.statusHUD().show(std::move(presentation), kKeptRecordingOfferSeconds, true);
            return;
        }
        presentation.actions = { sendAgain, discard };
        // The failure panel goes by itself after a while; the offer stays where the person
        // looks for words that did not arrive: the fallback panel.
        presentation.onDismiss = [weak, session](StatusHUDController::DismissReason reason) {
            auto host = weak.lock();
            if (!host || reason != StatusHUDController::DismissReason::autoHide)
                return;
            const std::optional<QString> kept = host->failedRecordings().recording(session.id);
            if (kept)
                host->offerKeptRecording(session, QFileInfo(*kept).lastModified());
        };
        qCInfo(lcVoicePipeline).noquote() << "the recording of" << session.id.toString(QUuid::WithoutBraces)
                                             << "is kept and offered: Send again, Discard";
        m_hub.statusHUD().show(std::move(presentation), kKeptRecordingOfferSeconds, true);
    }
    // A kept recording offered in the fallback panel: when it was recorded, "Send again" (the
    // panel's primary button) and "Discard"; closed, it stays kept.
    void offerKeptRecording(const RecordingSession& session, const QDateTime& keptAt)
    {
        const InterfaceLanguage language = interfaceLanguage();
        const VenkalCopy copy(language);
        QPointer<RecordingControlService> control = m_control;
        std::weak_ptr<HubVoicePipelineHost> weak = self;
        VoiceInsertFallbackHUDController::Presentation presentation;
        presentation.interfaceLanguage = language;
        presentation.title = copy.text(QStringLiteral("有一段录音尚未发送"), QStringLiteral("A recording wasn't sent"));
        presentation.detail = copy.text(QStringLiteral("可以重新发送，或将其丢弃。"), QStringLiteral("Send it again, or discard it."));
        if (takeLeftoverThatDisplacedOthers(session.id))
            presentation.detail = *presentation.detail + QLatin1Char(' ') + VoicePipelineDriver::displacedRecordingText(language);
        const QDateTime recorded = session.startedAt.isValid() ? session.startedAt : keptAt;
        // To the second, as its row in History: two takes of one minute are told apart.
        presentation.text = localizedRowTimeToTheSecond(recorded, language);
        // In Japanese, Chinese and Korean a time to the second has more characters than a
        // preview of dictated words keeps.
        presentation.showsWholeText = true;
        presentation.copyLabel = localized(language, QStringLiteral("重新发送"), QStringLiteral("Send again"));
        presentation.onCopy = [weak, control, session] {
            if (auto host = weak.lock())
                host->m_hub.voiceInsertFallbackHUD().hide();
            if (control)
                control->resendFailedRecording(session);
        };
        presentation.reinsertLabel = localized(language, QStringLiteral("丢弃"), QStringLiteral("Discard"));
        presentation.onReinsert = [weak, session] {
            auto host = weak.lock();
            if (!host)
                return;
            host->removeFailedRecording(session);
            host->m_hub.voiceInsertFallbackHUD().hide();
            qCInfo(lcVoicePipeline).noquote() << "the kept recording of" << session.id.toString(QUuid::WithoutBraces) << "is discarded";
            host->offerNextKeptRecording();
        };
        presentation.onClose = [weak] {
            if (auto host = weak.lock())
                host->m_hub.voiceInsertFallbackHUD().hide();
        };
        qCInfo(lcVoicePipeline).noquote() << "the kept recording of" << session.id.toString(QUuid::WithoutBraces)
                                             << "is offered in the fallback panel: Send again, Discard";
        m_hub.voiceInsertFallbackHUD().show(std::move(presentation));
    }
    // A kept recording sent again from History: the offer in the fallback panel, if it is
    // shown, goes first.
    void sendAgain(const RecordingSession& session)
    {
        m_hub.voiceInsertFallbackHUD().hide();
        if (m_control)
            m_control->resendFailedRecording(session);
    }
    // The newest kept recording of the account that can be sent again, offered; false when
    // there is none.
    bool offerNextKeptRecording()
    {
        const EarlierRunsHistoryRecovery& recovery = EarlierRunsHistoryRecovery::of(m_hub);
        for (const FailedRecordingStore::Kept& kept : failedRecordings().kept()) {
            // Already sent again by the person, waiting its turn: offered, it would be pressed
            // twice.
            if (hubKeptRecordingWait(recovery, kept.dictationID))
                continue;
            if (const std::optional<RecordingSession> session
                = KeptRecordingSession::restore(kept.dictationID, kept.about, kept.keptAt, m_hub.firebaseDataNamespace())) {
                offerKeptRecording(*session, kept.keptAt);
                return true;
            }
        }
        return false;
    }
    FailedRecordingStore failedRecordings() const { return hubFailedRecordings(m_hub); }
    void presentInputCancelledHUD(const QString& lifecycleID) override
    {
        if (m_control)
            m_control->presentInputCancelledHUD(lifecycleID);
    }
    void setFailureFeedback(const RecordingSession& session, const QString& message, bool silentAudio) override
    {
        VoiceCaptureFeedbackEvent event;
        event.token = QUuid::createUuid();
        event.operation = session.operation;
        event.kind = VoiceCaptureFeedbackEvent::Failed { message, silentAudio };
        setLastVoiceCaptureFeedback(event);
    }
    void recordAppError(const QString& title, const QString& detail, const QString& area,
        const QMap<QString, QString>& context, const QMap<QString, QString>& localContext,
        const std::optional<CaughtError>& serviceError) override
    {
        QHash<QString, QString> pairs;
        for (auto it = context.begin(); it != context.end(); ++it)
            pairs.insert(it.key(), it.value());
        std::optional<AppErrorDetails> details;
        if (serviceError)
            details = caughtErrorDetails(*serviceError, interfaceLanguage());
        if (!localContext.isEmpty()) {
            if (!details)
                details = AppErrorDetails {};
            for (auto it = localContext.begin(); it != localContext.end(); ++it)
                details->localContext.insert(it.key(), it.value());
        }
        m_hub.errorCenter().recordAppError(title, detail, area, details, pairs);
        // The assistant's backend request failed: its report goes to the editor's debug log too.
        if (serviceError)
            m_hub.recordFirebaseAgentDebugMessage(*serviceError, QStringLiteral("process_recording"), pairs);
    }
    bool applyRequiredUpdateIfNeeded(const CaughtError& serviceError) override
    {
        return m_hub.applyRequiredUpdateIfNeeded(serviceError);
    }

    // --- Delivery ---------------------------------------------------------------------------------
    bool insertIntoInternalEditor(const QString& text, const VoiceDeliveryContext::InternalEditor& editor) override
    {
        // Without the snapshot taken at recording start there is no editor to prove the text
        // still belongs in: the result is offered for copying instead.
        return editor.snapshot && InternalEditorInsertionManager::shared().insert(text, *editor.snapshot);
    }
    ExpressionWritebackPhysicalInputSnapshot physicalInputSnapshot() const override { return {}; }
    quint64 interactionRevision() const override
    {
        return m_anchors ? m_anchors->revisionTracker().currentRevision() : 0;
    }
    QCoro::Task<DeliveryReceipt> deliverResultTimeExpressionWriteback(QString text, RecordingSession session,
        QDateTime resultReadyAt, quint64 resultReadyUptimeNanoseconds, quint64 resultReadyInteractionRevision,
        ExpressionWritebackPhysicalInputSnapshot resultReadyPhysicalInputSnapshot,
        std::optional<DeliveryTargetRejection> preflightRejection, AnalyticsParameters successParameters,
        QJsonObject keptRecord) override
    {
        QCoro::Task<DeliveryReceipt> delivering = VoiceResultDelivery::deliverResultTimeExpressionWriteback(self, text,
            session, resultReadyAt, resultReadyUptimeNanoseconds, resultReadyInteractionRevision,
            resultReadyPhysicalInputSnapshot, preflightRejection, successParameters, {}, std::move(keptRecord));
        co_return co_await std::move(delivering);
    }
    void deliverVoiceResultViaManualCopy(const QString& text, const std::optional<RecordingSession>& session,
        ManualCopyReason reason, std::shared_ptr<const VoiceInsertionProbe> probe) override
    {
        VoiceResultDelivery::deliverVoiceResultViaManualCopy(self, text, session, reason, std::move(probe));
    }
    void completeVoiceDeliverySuccess(const QString& insertedText, const AnalyticsParameters& successParameters,
        const QString& deliveryMethod, const RecordingSession& session) override
    {
        VoiceResultDelivery::completeVoiceDeliverySuccess(self, insertedText, successParameters, deliveryMethod,
            session.operation, true, session.homeAnalyticsEntrySource(), session.homeAnalyticsSurface());
    }
    void offerCanceledDeliveryResult(const QString& text, const RecordingSession& session, const DeliveryReceipt& receipt) override
    {
        Q_UNUSED(receipt);
        VoiceResultDelivery::deliverVoiceResultViaManualCopy(
            self, text, session, ManualCopyReason::deliveryTemporarilyUnavailable, nullptr);
    }

    // --- Accounting ---------------------------------------------------------------------------------
    QString successDetail(const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID, qint64 characters) const override
    {
        return VoiceSuccessAccounting::successDetail(operation, m_hub.expressionAgent(agentID), interfaceLanguage(), characters);
    }
    bool recordSuccessfulVoiceInput(const VoiceSuccessRecord& record) override
    {
        return VoiceSuccessAccounting::recordSuccessfulVoiceInput(record, hubVoiceSuccessSinks(m_hub, record));
    }

    // --- Result delivery host -------------------------------------------------------------------------
    void showDeliveryStatusHUD(const QString& title) override
    {
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::success;
        presentation.title = title;
        presentation.reassertsZOrder = true;
        presentation.progressStartedAt = now();
        m_hub.statusHUD().show(std::move(presentation), 1.8, false);
    }
    void showFallbackPanel(VoiceFallbackPanelOffer offer) override
    {
        qCInfo(lcVoicePipeline).noquote() << "fallback offer:" << offer.title << "characters" << offer.text.size();
        VoiceInsertFallbackHUDController::Presentation presentation;
        presentation.interfaceLanguage = offer.language;
        presentation.title = std::move(offer.title);
        presentation.detail = std::move(offer.detail);
        presentation.text = std::move(offer.text);
        presentation.showsExpandedPreview = offer.showsExpandedPreview;
        presentation.onReinsert = std::move(offer.onReinsert);
        presentation.onCopy = std::move(offer.onCopy);
        presentation.onClose = std::move(offer.onClose);
        m_hub.voiceInsertFallbackHUD().show(std::move(presentation));
    }
    void hideFallbackPanel() override { m_hub.voiceInsertFallbackHUD().hide(); }
    const std::optional<VoiceInsertFallbackState>& voiceInsertFallbackState() const override
    {
        return m_hub.recording().voiceInsertFallbackState();
    }
    void setVoiceInsertFallbackState(const std::optional<VoiceInsertFallbackState>& state) override
    {
        m_hub.recording().setVoiceInsertFallbackState(state);
    }
    // Published on the hub: the setup sheet's live practice follows a run's outcome by it.
    void setLastVoiceCaptureFeedback(const VoiceCaptureFeedbackEvent& event) override
    {
        m_hub.userData().setLastVoiceCaptureFeedback(event);
    }
    QString lastTranscript() const override { return m_hub.recording().lastTranscript(); }
    QString lastCorrectedTranscript() const override { return m_hub.recording().lastCorrectedTranscript(); }
    QString lastOutput() const override { return m_hub.recording().lastOutput(); }
    void clearLastDictationTexts() override { m_hub.recording().clearLastDictationTexts(); }
    // One registry per hub: every caller of a recording's key joins the same delivery.
    ExpressionWritebackFinalizationRegistry& expressionWritebackFinalizationRegistry() override
    {
        return m_hub.expressionWritebackFinalizationRegistry();
    }
    void cancelExpressionWritebackPrewarm(const QUuid& recordingID) override
    {
        m_hub.recording().modifyRecordingExpressionWritebackPrewarmTasks([&](HubRecordingState::TaskMap& tasks) {
            if (auto it = tasks.find(recordingID); it != tasks.end()) {
                it->cancel();
                tasks.erase(it);
            }
        });
    }
    std::optional<WritebackEffectKey> frozenResultTimeWritebackKey() const override
    {
        return m_hub.recording().frozenResultTimeWritebackKey();
    }
    void setFrozenResultTimeWritebackKey(const std::optional<WritebackEffectKey>& key) override
    {
        m_hub.recording().setFrozenResultTimeWritebackKey(key);
    }
    // The injector keeps what it observed of the request's target (the fields' texts among it)
    // until the delivery ends it: without this, every dictation of the day stayed in memory.
    void finishExpressionWriteback(const QUuid& requestID) override
    {
        if (TextInjector* injector = m_hub.textInjector())
            injector->finishExpressionWriteback(requestID);
    }
    void clearPendingExpressionMouseAnchorRecapture(const QUuid& requestID) override
    {
        const auto& pending = m_hub.recording().pendingExpressionMouseAnchorRecapture();
        if (pending && pending->requestID == requestID)
            m_hub.recording().setPendingExpressionMouseAnchorRecapture(std::nullopt);
    }
    VoiceDeliveryForegroundAuthority voiceDeliveryForegroundAuthority() const override
    {
        return m_hub.recording().voiceDeliveryForegroundAuthority();
    }
    void setVoiceDeliveryForegroundAuthority(const VoiceDeliveryForegroundAuthority& authority) override
    {
        m_hub.recording().setVoiceDeliveryForegroundAuthority(authority);
    }
    QCoro::Task<void> awaitHandledInteractions(
        quint64 revision, ExpressionWritebackDeadline deadline, CancellationToken cancellation) override
    {
        HandledInteractionWait wait;
        QPointer<HubRecordingState> recording(&m_hub.recording());
        wait.handledRevision = [recording, revision] {
            return recording ? recording->handledExpressionWritebackInteractionRevision() : revision;
        };
        wait.uptimeNanoseconds = &MonotonicClock::uptimeNanoseconds;
        QCoro::Task<void> waiting = wait.awaitHandledExpressionWritebackInteractions(revision, deadline, cancellation);
        co_await std::move(waiting);
    }
    std::shared_ptr<ExpressionWritebackCoordinating> expressionWritebackCoordinator() override
    {
        if (!m_coordinator) {
            if (PipelineHubService* pipeline = m_hub.services().pipeline.get())
                m_coordinator = pipeline->makeExpressionWritebackCoordinator(m_hub, nullptr);
        }
        return m_coordinator;
    }
    std::shared_ptr<ExpressionWritebackCoordinating> existingCoordinator() const { return m_coordinator; }
    QCoro::Task<std::optional<VoiceReinsertFailure>> typeIntoFocusedApplication(QString text) override
    {
        // The injector is held for the whole typing: the hub may go while keys are posted.
        const std::shared_ptr<TextInjector> injector = m_hub.sharedTextInjector();
        PipelineHubService* pipeline = m_hub.services().pipeline.get();
        std::shared_ptr<SyntheticKeyboard> keyboard = pipeline ? pipeline->typingKeyboard(m_hub) : nullptr;
        if (!injector || !keyboard) {
            QCoro::Task<std::optional<VoiceReinsertFailure>> refusing = VoiceResultDeliveryHost::typeIntoFocusedApplication(text);
            co_return co_await std::move(refusing);
        }
        UnicodeTypingWriter::Dependencies typing;
        typing.search = &injector->search();
        typing.workspace = &injector->workspace();
        typing.keyboard = std::move(keyboard);
        typing.inputTransport = InputTransportTransactionCoordinator::shared();
        auto writer = std::make_shared<UnicodeTypingWriter>(std::move(typing));
        QCoro::Task<std::optional<VoiceReinsertFailure>> typed = VoiceReinsertTyping::type(*writer, std::move(text));
        co_return co_await std::move(typed);
    }
    QCoro::Task<std::optional<QString>> focusedFieldText() override
    {
        const std::shared_ptr<CommonTextReader> reader = m_hub.sharedCommonTextReader();
        if (!reader)
            co_return std::nullopt;
        auto admitting = reader->captureCommonTextReadAdmission();
        const std::optional<CommonTextReadAdmission> admission = co_await std::move(admitting);
        auto reading = reader->readCommonTextObservation(admission);
        const std::optional<CommonTextObservation> observation = co_await std::move(reading);
        if (!observation)
            co_return std::nullopt;
        co_return observation->direct.currentValue;
    }
    QCoro::Task<bool> copyTextToClipboard(QString text) override
    {
        // The hub's one clipboard, so that its change count sees every write of ours.
        QCoro::Task<bool> copying = OpaqueTextPasteboardCopy::copy(m_hub.pasteboard(), std::move(text));
        co_return co_await std::move(copying);
    }
    void copyTextToPrimarySelection(const QString& text) override
    {
        // The primary selection is apart from the clipboard the hub counts changes of.
        setPrimarySelectionText(text);
    }

private:
    const HubVoiceInstructionRoute* voiceInstructionRoute() const
    {
        const auto* holder = m_hub.findChild<const HubVoiceInstructionRouteHolder*>(
            QLatin1String(kHubVoiceInstructionRouteObjectName), Qt::FindDirectChildrenOnly);
        return holder ? &holder->route : nullptr;
    }

    void showErrorPresentation(const QString& title, const QString& detail, bool showsDetail = false)
    {
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = title;
        presentation.detail = detail;
        presentation.showsDetail = showsDetail && !detail.isEmpty() && detail != title;
        presentation.progressStartedAt = now();
        presentation.entrance = StatusHUDController::Entrance::animated;
        m_hub.statusHUD().show(std::move(presentation), VoicePipelineDriver::kFailureHUDSeconds, true);
    }

    AppState& m_hub;
    QPointer<RecordingControlService> m_control;
    VoiceProcessingCancellationOwner& m_cancellations;
    InteractionAnchorRecordingService* m_anchors = nullptr;
    std::shared_ptr<ExpressionWritebackCoordinating> m_coordinator;
    PersonalDictionaryEngine m_dictionaryEngine;
};

// Owned by the hub (a child object), so the host goes with it and every run's weak reference
// expires then.
class HubVoicePipelineHolder final : public QObject {
public:
    explicit HubVoicePipelineHolder(AppState& hub, std::shared_ptr<HubVoicePipelineHost> host)
        : QObject(&hub), m_host(std::move(host))
    {
        setObjectName(QLatin1String(kHubVoicePipelineObjectName));
    }
    const std::shared_ptr<HubVoicePipelineHost>& host() const { return m_host; }

private:
    std::shared_ptr<HubVoicePipelineHost> m_host;
};

HubVoicePipelineHolder* findHubVoicePipeline(AppState& hub)
{
    return hub.findChild<HubVoicePipelineHolder*>(QLatin1String(kHubVoicePipelineObjectName), Qt::FindDirectChildrenOnly);
}

HubVoicePipelineHolder* ensureHubVoicePipeline(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors)
{
    HubVoicePipelineHolder* holder = findHubVoicePipeline(hub);
    if (!holder) {
        auto host = std::make_shared<HubVoicePipelineHost>(hub, control, cancellations, interactionAnchors);
        host->self = host;
        holder = new HubVoicePipelineHolder(hub, host);
    }
    return holder;
}

} // namespace

QCoro::Task<void> runHubVoicePipeline(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors, QUuid taskID,
    QDateTime stopRequestedAt, double stopRequestedUptime, CancellationToken cancellation)
{
    HubVoicePipelineHolder* holder = ensureHubVoicePipeline(hub, control, cancellations, interactionAnchors);
    std::weak_ptr<VoicePipelineHost> weak = std::static_pointer_cast<VoicePipelineHost>(holder->host());
    QCoro::Task<void> running = VoicePipelineDriver::run(weak, taskID, stopRequestedAt, stopRequestedUptime, cancellation);
    co_await std::move(running);
}

QCoro::Task<void> resendHubFailedRecording(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors, QUuid taskID,
    RecordingSession session, CancellationToken cancellation)
{
    HubVoicePipelineHolder* holder = ensureHubVoicePipeline(hub, control, cancellations, interactionAnchors);
    const std::optional<QString> kept = holder->host()->failedRecordings().recording(session.id);
    if (!kept)
        co_return;
    // The start found this dictation's words in the ledger's kept records after the take was
    // offered: sent again, they would be in History twice.
    const QList<ExpressionHistoryEntry> history = hub.recentExpressions();
    if (std::any_of(history.cbegin(), history.cend(), [&](const ExpressionHistoryEntry& entry) { return entry.id == session.id; })) {
        if (holder->host()->failedRecordings().remove(session.id))
            emit hubKeptRecordingsNotifier(hub).changed();
        qCInfo(lcVoicePipeline).noquote() << "the kept recording of" << session.id.toString(QUuid::WithoutBraces)
                                             << "is not sent again: its dictation is in History already";
        co_return;
    }
    std::weak_ptr<VoicePipelineHost> weak = std::static_pointer_cast<VoicePipelineHost>(holder->host());
    QCoro::Task<void> sending = VoicePipelineDriver::resend(weak, taskID, std::move(session), *kept, cancellation);
    co_await std::move(sending);
}

KeptRecordingsNotifier& hubKeptRecordingsNotifier(AppState& hub)
{
    auto* notifier = hub.findChild<KeptRecordingsNotifier*>(QLatin1String(kKeptRecordingsNotifierObjectName), Qt::FindDirectChildrenOnly);
    if (!notifier) {
        notifier = new KeptRecordingsNotifier(&hub);
        notifier->setObjectName(QLatin1String(kKeptRecordingsNotifierObjectName));
    }
    return *notifier;
}

bool keepHubRecording(AppState& hub, const QString& filePath, const RecordingSession& session)
{
    int error = 0;
    return keptForSession(hub, filePath, session, true, error).has_value();
}

QList<HubKeptRecording> hubKeptRecordings(AppState& hub)
{
    QList<HubKeptRecording> all;
    EarlierRunsHistoryRecovery& recovery = EarlierRunsHistoryRecovery::of(hub);
    for (const FailedRecordingStore::Kept& kept : hubFailedRecordings(hub).kept()) {
        const bool waits = hubKeptRecordingWait(recovery, kept.dictationID);
        if (const std::optional<RecordingSession> session = KeptRecordingSession::restore(kept.dictationID, kept.about, kept.keptAt, hub.firebaseDataNamespace()))
            all.append({ kept.dictationID, session->startedAt, true, waits });
        else
            all.append({ kept.dictationID, kept.keptAt, false, waits });
    }
    return all;
}

QString hubKeptRecordingWaitName(const QUuid& id)
{
    return QStringLiteral("venkal-kept-recording-wait-") + id.toString(QUuid::WithoutBraces);
}

QObject* hubKeptRecordingWait(const QObject& waits, const QUuid& id)
{
    return waits.findChild<QObject*>(hubKeptRecordingWaitName(id), Qt::FindDirectChildrenOnly);
}

bool hubTakeUnderWay(AppState& hub)
{
    return hub.isRecording() || hub.recording().voiceProcessingTask() || hub.recording().isBusy();
}

void sendHubKeptRecordingAgain(AppState& hub, const QUuid& id)
{
    HubVoicePipelineHolder* holder = findHubVoicePipeline(hub);
    if (!holder)
        return;
    for (const FailedRecordingStore::Kept& kept : hubFailedRecordings(hub).kept()) {
        if (kept.dictationID != id)
            continue;
        if (const std::optional<RecordingSession> session = KeptRecordingSession::restore(kept.dictationID, kept.about, kept.keptAt, hub.firebaseDataNamespace()))
            holder->host()->sendAgain(*session);
        return;
    }
}

void discardHubKeptRecording(AppState& hub, const QUuid& id)
{
    if (hubFailedRecordings(hub).remove(id))
        emit hubKeptRecordingsNotifier(hub).changed();
}

void cancelHubKeptRecordingWait(AppState& hub, const QUuid& id)
{
    const QString name = hubKeptRecordingWaitName(id);
    // The wait is the child that carries the send: gone, its send never runs.
    QObject* wait = hubKeptRecordingWait(EarlierRunsHistoryRecovery::of(hub), id);
    if (!wait)
        return;
    delete wait;
    emit hubKeptRecordingsNotifier(hub).changed();
    qCInfo(lcVoicePipeline).noquote() << "the wait to send the kept recording of" << id.toString(QUuid::WithoutBraces)
                                      << "is cancelled; it stays kept";
    StatusHUDController& hud = hub.statusHUD();
    if (hud.currentPresentation() && hud.currentPresentation()->lifecycleID == name)
        hud.hide(StatusHUDController::DismissReason::manual);
}

void prepareHubVoiceDelivery(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors)
{
    // Made by the first delivery, all this was built inside that delivery's 340 ms window, over
    // round trips to a display server that waits for a core on a busy machine.
    const std::shared_ptr<ExpressionWritebackCoordinating> coordinator
        = ensureHubVoicePipeline(hub, control, cancellations, interactionAnchors)->host()->expressionWritebackCoordinator();
    // The write's own connections (the modifier state's, the layout's paste key) once the
    // start's own work is done: the recording's start does not wait for them.
    if (coordinator) {
        QTimer::singleShot(0, &hub, [weak = std::weak_ptr<ExpressionWritebackCoordinating>(coordinator)] {
            if (const auto preparing = weak.lock())
                preparing->prepareForDeliveries();
        });
    }
}

namespace {

constexpr const char* kHubVoiceAwaitingPanelObjectName = "venkal-voice-panel-awaiting-the-person";
constexpr const char* kHubVoiceAwaitingPanelsChangedObjectName = "venkal-voice-panels-awaiting-the-person-changed";

// Every awaiting panel's change on one signal: a wait made before a panel registered hears that
// panel too, and is not left to another change to notice that it closed.
KeptRecordingsNotifier& hubVoiceAwaitingPanelsChanged(AppState& hub)
{
    auto* notifier = hub.findChild<KeptRecordingsNotifier*>(
        QLatin1String(kHubVoiceAwaitingPanelsChangedObjectName), Qt::FindDirectChildrenOnly);
    if (!notifier) {
        notifier = new KeptRecordingsNotifier(&hub);
        notifier->setObjectName(QLatin1String(kHubVoiceAwaitingPanelsChangedObjectName));
    }
    return *notifier;
}

class HubVoiceAwaitingPanel final : public QObject {
public:
    HubVoiceAwaitingPanel(AppState& hub, QObject& panel, std::function<bool()> awaits,
        const std::function<void(QObject& context, std::function<void()> changed)>& whenChanged)
        : QObject(&hub), awaitsThePerson(std::move(awaits))
    {
        setObjectName(QLatin1String(kHubVoiceAwaitingPanelObjectName));
        connect(&panel, &QObject::destroyed, this, [this] { deleteLater(); });
        whenChanged(*this, [notifier = QPointer<KeptRecordingsNotifier>(&hubVoiceAwaitingPanelsChanged(hub))] {
            if (notifier)
                emit notifier->changed();
        });
    }
    std::function<bool()> awaitsThePerson;
};

QList<HubVoiceAwaitingPanel*> hubVoiceAwaitingPanels(AppState& hub)
{
    return hub.findChildren<HubVoiceAwaitingPanel*>(QLatin1String(kHubVoiceAwaitingPanelObjectName), Qt::FindDirectChildrenOnly);
}

// A take's failure is told and stays until it is read or dismissed, words waiting in the
// fallback panel are the person's to place, and a preview waits for its confirmation: what goes
// next must not take the screen from them.
bool hubPanelAwaitsThePerson(AppState& hub)
{
    const std::optional<StatusHUDController::Presentation>& shown = hub.statusHUD().currentPresentation();
    if (hub.voiceInsertFallbackHUD().isVisible() || (shown && shown->kind == StatusHUDController::Kind::error))
        return true;
    // A take's result comes after its processing bar fills (a fraction of a second): over it, a
    // failure coming was replaced before it was shown or heard. The result's own card then tells
    // whether the line may go.
    if (hub.statusHUD().resultIsOnItsWay())
        return true;
    const QList<HubVoiceAwaitingPanel*> panels = hubVoiceAwaitingPanels(hub);
    return std::any_of(panels.cbegin(), panels.cend(), [](const HubVoiceAwaitingPanel* panel) { return panel->awaitsThePerson(); });
}

bool hubVoiceIsIdle(AppState& hub)
{
    return !hubTakeUnderWay(hub) && !hubPanelAwaitsThePerson(hub);
}

class HubVoiceIdleWait final : public QObject {
public:
    HubVoiceIdleWait(AppState& hub, QObject* context, std::function<void()> then)
        : QObject(context)
        , m_hub(hub)
        , m_then(std::move(then))
    {
        const auto check = [this] { QTimer::singleShot(0, this, [this] { runIfIdle(); }); };
        connect(&hub, &AppState::isRecordingChanged, this, check);
        connect(&hub.recording(), &HubRecordingState::voiceProcessingTaskChanged, this, check);
        connect(&hub.recording(), &HubRecordingState::isBusyChanged, this, check);
        connect(&hub.statusHUD(), &StatusHUDController::presentationChanged, this, check);
        connect(&hub.voiceInsertFallbackHUD(), &VoiceInsertFallbackHUDController::presentationChanged, this, check);
        connect(&hubVoiceAwaitingPanelsChanged(hub), &KeptRecordingsNotifier::changed, this, check);
    }

private:
    void runIfIdle()
    {
        if (!m_then || !hubVoiceIsIdle(m_hub))
            return;
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }

    AppState& m_hub;
    std::function<void()> m_then;
};

// Never over a dictation under way, whose own panels come first; before the start's own offer
// the pipeline is not made yet, and that offer comes.
void offerHubKeptRecordingIfIdle(AppState& hub)
{
    HubVoicePipelineHolder* holder = findHubVoicePipeline(hub);
    if (holder && hubVoiceIsIdle(hub))
        holder->host()->offerNextKeptRecording();
}

} // namespace

void takeOverHubKeptRecordings(AppState& hub, const FirebaseLocalDataScope& scope)
{
    if (!scope.currentNamespace)
        return;
    FailedRecordingStore into = hubFailedRecordingsOf(scope.currentNamespace);
    QList<std::optional<QString>> sources;
    if (scope.migrationSourceNamespace && scope.migrationSourceNamespace != scope.currentNamespace)
        sources << scope.migrationSourceNamespace;
    // The folder of no account always: what waits there (a take of a start before any account,
    // or of an account that went) is the words of whoever is signed in next, whichever backend
    // they use; unlike stored data it has no live copy to keep apart from a test account's.
    sources << std::optional<QString>();
    int moved = 0;
    int displaced = 0;
    for (const std::optional<QString>& source : sources) {
        const FailedRecordingStore from = hubFailedRecordingsOf(source);
        if (from.folder() != into.folder()) {
            int removed = 0;
            moved += into.takeOver(from, QDateTime::currentDateTimeUtc(), &removed);
            displaced += removed;
        }
    }
    if (moved > 0) {
        qCInfo(lcVoicePipeline) << "kept recordings moved with the account's data:" << moved;
        noteTakeOverThatDisplacedOthers(into, displaced);
        emit hubKeptRecordingsNotifier(hub).changed();
    }
    // An account signed in while the program runs finds its kept words offered, as a start
    // offers them (before the start's own offer, the pipeline is not made yet).
    offerHubKeptRecordingIfIdle(hub);
}

bool keepHubLeftoverRecording(const QString& recordingPath)
{
    LeftoverRecording::Kept kept;
    const LeftoverRecording::Outcome outcome
        = LeftoverRecording::keep(recordingPath, hubFailedRecordingsOf, QDateTime::currentDateTimeUtc(), &kept);
    // The bound made room by removing a take the person was still offered: the offer of this
    // one says so, as a failure's panel does.
    if (outcome == LeftoverRecording::Outcome::kept && kept.displaced > 0) {
        qCWarning(lcVoicePipeline).noquote() << "a recording an earlier run left is kept as"
                                             << kept.dictationID.toString(QUuid::WithoutBraces) << ";" << kept.displaced
                                             << "older kept recordings discarded to make room";
        noteLeftoverThatDisplacedOthers(kept.dictationID);
    }
    if (outcome == LeftoverRecording::Outcome::notKept)
        qCWarning(lcVoicePipeline) << "a recording an earlier run left could not be kept; it stays where it is";
    // One that holds sound but could not be kept is not the sweep's to remove either.
    return outcome == LeftoverRecording::Outcome::kept || outcome == LeftoverRecording::Outcome::notKept;
}

namespace {

// A kept take whose dictation already has its History entry (written before a kill, or made at
// this start from the ledger's kept record) reached its end: sent again it would be in History
// twice, so it is not offered and goes. The start's offers read History as loaded and
// recovered, which holds only what is on disk or in the ledger's kept records.
void releaseKeptRecordingsHistoryHolds(AppState& hub)
{
    FailedRecordingStore store = hubFailedRecordings(hub);
    const QList<FailedRecordingStore::Kept> kept = store.kept();
    if (kept.isEmpty())
        return;
    QSet<QUuid> inHistory;
    for (const ExpressionHistoryEntry& entry : hub.recentExpressions())
        inHistory.insert(entry.id);
    bool released = false;
    for (const FailedRecordingStore::Kept& take : kept) {
        if (!inHistory.contains(take.dictationID) || !store.remove(take.dictationID))
            continue;
        released = true;
        qCInfo(lcVoicePipeline).noquote() << "the kept recording of" << take.dictationID.toString(QUuid::WithoutBraces)
                                             << "goes: its dictation is in History already";
    }
    if (released)
        emit hubKeptRecordingsNotifier(hub).changed();
}

} // namespace

void offerHubLeftoverRecordings(AppState& hub)
{
    // A take of no known account waits in the folder of no account; once an account is known
    // it is that account's, as the account's take-over at start makes of it.
    if (const std::optional<QString> current = hub.firebaseDataNamespace()) {
        FailedRecordingStore into = hubFailedRecordingsOf(current);
        int displaced = 0;
        const int moved = into.takeOver(hubFailedRecordingsOf(std::nullopt), QDateTime::currentDateTimeUtc(), &displaced);
        if (moved > 0) {
            qCInfo(lcVoicePipeline) << "kept recordings an earlier run left moved to the account:" << moved;
            noteTakeOverThatDisplacedOthers(into, displaced);
        }
    }
    // Offered once History holds what the start recovers from the ledger, which may be
    // this take's words.
    EarlierRunsHistoryRecovery& recovery = EarlierRunsHistoryRecovery::of(hub);
    if (!recovery.settled())
        qCInfo(lcVoicePipeline) << "the recordings an earlier run left are offered once the start has read the ledger's History records";
    recovery.whenSettled(&hub, [&hub] {
        releaseKeptRecordingsHistoryHolds(hub);
        emit hubKeptRecordingsNotifier(hub).changed();
        offerHubKeptRecordingIfIdle(hub);
    });
}

void offerHubKeptRecordings(AppState& hub, RecordingControlService& control,
    VoiceProcessingCancellationOwner& cancellations, InteractionAnchorRecordingService* interactionAnchors)
{
    HubVoicePipelineHolder* holder = ensureHubVoicePipeline(hub, control, cancellations, interactionAnchors);
    hubFailedRecordings(hub).tidy(QDateTime::currentDateTimeUtc());
    EarlierRunsHistoryRecovery::of(hub).whenSettled(holder, [&hub, holder] {
        releaseKeptRecordingsHistoryHolds(hub);
        // Read while a take is recorded or processed, the offer waits for it: over it, it took
        // the recording's indicator away. A take whose words then wait in the fallback panel
        // keeps it; History lists what is kept.
        whenHubVoiceIsIdle(hub, holder, [&hub, holder, wasIdle = hubVoiceIsIdle(hub)] {
            if (wasIdle || !hub.voiceInsertFallbackHUD().isVisible())
                holder->host()->offerNextKeptRecording();
        });
    });
}

void whenHubVoiceIsIdle(AppState& hub, QObject* context, std::function<void()> then)
{
    if (hubVoiceIsIdle(hub)) {
        then();
        return;
    }
    new HubVoiceIdleWait(hub, context, std::move(then));
}

void addHubVoicePanelThatAwaitsThePerson(AppState& hub, QObject& panel, std::function<bool()> awaitsThePerson,
    std::function<void(QObject& context, std::function<void()> changed)> whenChanged)
{
    new HubVoiceAwaitingPanel(hub, panel, std::move(awaitsThePerson), std::move(whenChanged));
}

void setHubVoiceInstructionRoute(AppState& hub, HubVoiceInstructionRoute route)
{
    if (auto* holder = hub.findChild<HubVoiceInstructionRouteHolder*>(
            QLatin1String(kHubVoiceInstructionRouteObjectName), Qt::FindDirectChildrenOnly)) {
        holder->route = std::move(route);
        return;
    }
    new HubVoiceInstructionRouteHolder(hub, std::move(route));
}

void tellHubVoiceInstructionRecordingCancelled(AppState& hub, const QUuid& agentID)
{
    const auto* holder = hub.findChild<const HubVoiceInstructionRouteHolder*>(
        QLatin1String(kHubVoiceInstructionRouteObjectName), Qt::FindDirectChildrenOnly);
    if (holder && holder->route.recordingCancelled)
        holder->route.recordingCancelled(agentID);
}

void cancelHubExpressionWriteback(AppState& hub, const QUuid& sessionID, quint64 generation)
{
    if (HubVoicePipelineHolder* holder = findHubVoicePipeline(hub)) {
        if (const std::shared_ptr<ExpressionWritebackCoordinating> coordinator = holder->host()->existingCoordinator())
            coordinator->cancel(sessionID, generation);
    }
}

} // namespace venkal
