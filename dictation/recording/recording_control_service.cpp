// The recording start: from an accepted start request to a running recorder, its session,
// its side tasks, its HUD and its watchdogs.

#include "dictation/recording/recording_control_service.h"

#include "app/hub/hub_panel_state.h"

#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/analytics/analytics_service.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/text/custom_voice_translation.h"
#include "app/account/hub_id_token_front.h"
#include "app/errors/caught_error.h"
#include "app/errors/error_center_log.h"
#include "app/home/home_flow_recording_start.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/recording/recording_session.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "audio/devices/audio_input_device_diagnostics.h"
#include "audio/devices/audio_input_device_history_store.h"
#include "audio/devices/audio_input_device_selector.h"
#include "audio/recording/audio_recorder.h"
#include "audio/recording/audio_recording_caller.h"
#include "audio/recording/serial_dispatch_queue.h"
#include "audio/analysis/voice_activity_session.h"
#include "dictation/pipeline/hub_voice_pipeline.h"
#include "dictation/pipeline/leftover_recording.h"
#include "dictation/recording/hub_writeback_target_host.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_texts.h"
#include "dictation/writeback/interaction_anchor_recording_service.h"
#include "app/permissions/permissions_manager.h"
#include "platform/access/permission_probe.h"

#include "app/delivery/voice_delivery_context.h"
#include "dictation/recording/voice_writeback_route_decision.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "audio/live-preview/local_live_preview_session.h"
#include "dictation/polish/request/expression_polish_context_policy.h"
#include "insertion/writeback/coordinator/voice_delivery_foreground_authority.h"
#include "platform/system/process/environment.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>

#include <cerrno>
#include <utility>

Q_LOGGING_CATEGORY(lcRecordingControl, "venkal.recording")

namespace venkal {

namespace {

// Up for most of a dictation: the person reads it while speaking.
constexpr double kCannotBeProcessedToastSeconds = 12.0;

} // namespace

RecordingControlService::RecordingControlService(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_clock(m_dependencies.clock ? m_dependencies.clock : RecordingClock::system())
{
    if (m_dependencies.driver)
        m_recorder = std::make_unique<AudioRecorder>(m_dependencies.driver);
    if (m_dependencies.benchmarkDriver)
        m_benchmarkRecorder = std::make_unique<AudioRecorder>(m_dependencies.benchmarkDriver);
}

RecordingControlService::~RecordingControlService() = default;

void RecordingControlService::attach(AppState& hub)
{
    m_hub = &hub;
    // The hub's injector and capture coordinators, when it has them, fix each recording's
    // delivery target; a host given by the caller (tests, tools) wins.
    if (!m_dependencies.writebackTargets && hub.textInjector())
        m_dependencies.writebackTargets = std::make_shared<HubWritebackTargetHost>(hub, m_dependencies.interactionAnchors);
    QPointer<RecordingControlService> self(this);
    if (m_recorder) {
        m_recorder->setOnInterrupted([self](std::optional<QString> fileURL, int errorNumber) {
            if (self)
                self->handleRecordingInterruption(fileURL, errorNumber);
        });
    }
    // Unoffered, the takes a start without a stored session found were never offered or sent.
    if (std::exchange(m_keptRecordingsOfferAwaitsTheHub, false))
        offerKeptRecordingsAtStartup();
}

StatusHUDController& RecordingControlService::statusHUD() const
{
    return m_hub->statusHUD();
}

InterfaceLanguage RecordingControlService::language() const
{
    return m_hub->settingsModel().value().interfaceLanguage;
}

void RecordingControlService::setStatusMessage(const QString& message)
{
    m_hub->runtimeStatus().setStatusMessage(message);
}

void RecordingControlService::presentErrorHUD(
    const QString& title, const QString& detail, bool showsDetail, double autoHideAfter)
{
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = detail;
    presentation.showsDetail = showsDetail;
    presentation.progressStartedAt = m_clock->now();
    presentation.entrance = StatusHUDController::Entrance::animated;
    statusHUD().show(std::move(presentation), autoHideAfter, true);
}

// --- Toggles -------------------------------------------------------------------------------

void RecordingControlService::recordHotkeyInvocation(const HotkeyInvocation::Kind& kind)
{
    if (m_hub)
        m_hub->recordHotkeyInvocation(kind);
}

void RecordingControlService::recordModifierDoubleTapPostActivationTapSuppressed(quint32 modifierMask)
{
    if (m_hub)
        m_hub->recordModifierDoubleTapPostActivationTapSuppressed(modifierMask);
}

void RecordingControlService::toggleRecording(const VoiceCaptureOperation& operation,
    const std::optional<QUuid>& agentID, const std::optional<QString>& analyticsEntrySource,
    const std::optional<QString>& analyticsSurface, VoiceCaptureInvocation invocation)
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    if (recording.isBenchmarkRecording()) {
        setStatusMessage(interface_language::localized(language(), QStringLiteral("请先结束 Benchmark 录音，再使用主流程语音输入。"),
            QStringLiteral("Finish the benchmark recording before using the main voice pipeline.")));
        return;
    }
    // A press while the start is still under way cancels it.
    if (recording.recordingStartupID()) {
        cancelRecording();
        return;
    }
    if (m_hub->isRecording()) {
        if (!startVoiceProcessingTask(m_clock->now(), m_clock->uptime()))
            refuseBusyStop();
        return;
    }
    // The take ended by itself a moment ago (the disk full, the microphone gone, the time
    // limit), while the person still saw themselves recording: their press was meant to stop
    // it, and starts no second take.
    if (pressMeantForTheEndedTake()) {
        qCInfo(lcRecordingControl) << "a press right after the take ended by itself is that take's stop; nothing starts";
        return;
    }
    QCoro::Task<void> start = startAdmittedRecording(operation, agentID, analyticsEntrySource, analyticsSurface, invocation);
    QCoro::connect(std::move(start), this, [] { });
}

void RecordingControlService::refuseBusyStop()
{
    // The stop cannot run beside the task that holds the slot: the recording goes on and
    // the user is told why nothing happened.
    setStatusMessage(recording_texts::waitForCurrentOperation(language()));
    presentBusyInterruptionToast();
}

void RecordingControlService::presentBusyInterruptionToast()
{
    statusHUD().showToast(recording_texts::waitForCurrentTask(language()), 1.15);
}

void RecordingControlService::refuseStart(const QString& toast, const QString& status)
{
    setStatusMessage(status);
    if (!statusHUD().showToast(toast, 1.15))
        presentErrorHUD(toast, status, true, 3.0);
}

// --- Start ---------------------------------------------------------------------------------

bool RecordingControlService::isCurrentStart(const QUuid& tokenID) const
{
    return m_hub && m_hub->recording().recordingStartupID() == tokenID
        && m_hub->firebaseDataNamespace() == m_hub->recording().recordingStartupNamespace();
}

void RecordingControlService::endStart(const QUuid& tokenID)
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    if (recording.recordingStartupID() == tokenID)
        recording.setRecordingStartupID(std::nullopt);
    if (!m_hub->isRecording() && !recording.isBusy() && !recording.recordingStartupID())
        uninstallVoiceCancellationHotkeyIfNeeded();
}

QCoro::Task<AudioInputDeviceSelection> RecordingControlService::audioInputSelectionForRecording()
{
    auto histories = AudioInputDeviceHistoryStore(m_dependencies.defaults).load();
    auto listDevices = m_dependencies.inputDevices ? m_dependencies.inputDevices
                                                   : std::function(&AudioInputDeviceDiagnostics::allInputDevices);
    auto lidClosed = m_dependencies.isClamshellClosed ? m_dependencies.isClamshellClosed
                                                      : std::function(&AudioInputDeviceDiagnostics::isClamshellClosed);
    auto caller = std::make_shared<AudioRecordingCaller<AudioInputDeviceSelection>>();
    AudioRecorder::lifecycleQueue().async([caller, histories, listDevices, lidClosed] {
        const std::vector<AudioInputDeviceInfo> devices = listDevices();
        const bool closed = lidClosed();
        const AudioInputDeviceSelector selector(histories, AudioInputDeviceSelector::kDefaultTakeoverThreshold);
        caller->resolve(selector.select(devices, closed));
    });
    auto waited = caller->wait();
    auto outcome = co_await waited;
    co_return outcome ? outcome.value() : AudioInputDeviceSelection {};
}

QCoro::Task<void> RecordingControlService::startAdmittedRecording(VoiceCaptureOperation operation,
    std::optional<QUuid> agentID, std::optional<QString> analyticsEntrySource,
    std::optional<QString> analyticsSurface, VoiceCaptureInvocation invocation)
{
    QPointer<RecordingControlService> self(this);
    if (!m_hub || !m_recorder)
        co_return;
    // A take the person starts is no stop of one that ended before it.
    m_endedTakeToldAt.reset();
    // The panel an earlier take's HUD took the place of is that take's to give back; this one
    // holds what is on screen as its own HUD shows.
    if (!m_panelComesBackAfterTheNotice)
        m_panelUnderTheTake.reset();
    // Read before any waiting: a demo re-armed while this start waits does not take the
    // recording that an older arming asked for.
    const QUuid onboardingActivation = m_hub->userData().onboardingVozudiRidiLifecycle().activationID;
    HubRecordingState& recording = m_hub->recording();
    const auto cancelling = AudioRecorder::LifecycleState::cancelling;
    if (m_recorder->lifecycleState() == cancelling
        || (m_benchmarkRecorder && m_benchmarkRecorder->lifecycleState() == cancelling)) {
        refuseStart(recording_texts::finishingAudioToast(language()), recording_texts::finishingAudioStatus(language()));
        co_return;
    }
    // A press while the last recording is processed (its recorder may still be stopping) or
    // its result is still being written is told, on the processing HUD the person is looking
    // at, or on a HUD of its own once that one has gone while the write is being confirmed.
    if (!recording.recordingStartupID() && !m_hub->isRecording() && (recording.voiceProcessingTask() || recording.isBusy())) {
        refuseStart(recording_texts::waitForCurrentTask(language()), recording_texts::waitForCurrentOperation(language()));
        co_return;
    }
    const auto idle = AudioRecorder::LifecycleState::idle;
    if (recording.recordingStartupID() || m_recorder->lifecycleState() != idle || recording.benchmarkStartupID()
        || (m_benchmarkRecorder && m_benchmarkRecorder->lifecycleState() != idle) || recording.voiceProcessingTask())
        co_return;

    const std::optional<ExpressionAgent> agent = m_hub->expressionAgent(agentID);
    const QUuid tokenID = QUuid::createUuid();
    recording.setRecordingStartupNamespace(m_hub->firebaseDataNamespace());
    recording.setRecordingStartupID(tokenID);
    // Every exit from here on runs the end of the start.
    struct EndOfStart {
        QPointer<RecordingControlService> service;
        QUuid tokenID;
        ~EndOfStart()
        {
            if (service)
                service->endStart(tokenID);
        }
    } endOfStart { self, tokenID };
    auto current = [self, tokenID] {
        return self && self->isCurrentStart(tokenID);
    };

    installVoiceCancellationHotkeyIfNeeded();
    if (recording.isBusy()) {
        recording.setPendingRecordingHUDToast(std::nullopt);
        setStatusMessage(recording_texts::waitForCurrentOperation(language()));
        presentBusyInterruptionToast();
        co_return;
    }

    const QDateTime requestedAt = m_clock->now();
    const double requestedUptime = m_clock->uptime();
    const QString lifecycleID
        = QStringLiteral("voice-capture-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    // The microphone: "authorized" while an input device exists; otherwise the request reads
    // the sound server again.
    bool granted = false;
    PermissionsManager* permissions = m_hub->permissionsManager();
    if (m_dependencies.obtainMicrophoneAccess) {
        QCoro::Task<bool> asked = m_dependencies.obtainMicrophoneAccess();
        granted = co_await std::move(asked);
    } else if (permissions) {
        QCoro::Task<PermissionsManager::MicrophoneAuthorizationStatus> reading
            = permissions->microphoneAuthorizationStatus();
        const PermissionsManager::MicrophoneAuthorizationStatus authorization = co_await std::move(reading);
        if (authorization == PermissionsManager::MicrophoneAuthorizationStatus::authorized) {
            granted = true;
        } else if (self && m_hub) {
            QCoro::Task<bool> requesting = m_hub->permissionsManager()->requestMicrophoneAccessIfNeeded();
            granted = co_await std::move(requesting);
        }
    }
    if (!current())
        co_return;
    if (!granted) {
        // Nothing to allow here: the sound server lists no input device, or is not running.
        recording.setPendingRecordingHUDToast(std::nullopt);
        const QString title = VenkalCopy(language()).recordingStartFailureTitle(AudioRecorderError::noInputDevice);
        setStatusMessage(title);
        QCoro::Task<void> refresh = m_hub->refreshPermissions(false, QStringLiteral("status_refresh"), false);
        co_await std::move(refresh);
        // Told where the person pressed, whatever else is on screen (a learning card): the
        // status line alone left the shortcut answering nothing. Over the status panel's own
        // presentation, as a message on it.
        if (current()) {
            const QString detail = m_hub->localizedErrorMessage(CaughtError(AudioRecorderError::noInputDevice));
            m_hub->errorCenter().recordAppError(title, detail, QStringLiteral("general"), std::nullopt, {});
            if (statusHUD().isVisible())
                statusHUD().showToast(title, 2.6);
            else
                presentErrorHUD(title, detail, false, 2.6);
        }
        co_return;
    }
    bool accessibilityTrusted = m_dependencies.isAccessibilityTrusted && m_dependencies.isAccessibilityTrusted();
    if (!m_dependencies.isAccessibilityTrusted && m_hub->permissionsManager()) {
        QCoro::Task<bool> trust = m_hub->permissionsManager()->accessibilityTrust(false);
        accessibilityTrusted = co_await std::move(trust);
        if (!current())
            co_return;
        if (accessibilityTrusted)
            m_hub->permissionsManager()->clearLastAccessibilityPromptAt();
    }
    const QUuid recordingID = QUuid::createUuid();
    std::optional<InteractionAnchorSnapshot> anchor;
    if (m_dependencies.interactionAnchors)
        anchor = m_dependencies.interactionAnchors->currentInteractionAnchor(m_clock->now());

    // Where this recording's result may go is fixed now, while the user's target still has
    // the focus; the later delivery only checks it.
    const std::shared_ptr<RecordingWritebackTargetHost> targets = m_dependencies.writebackTargets;
    const bool voiceWorkflow = operation.kind() == VoiceCaptureOperation::Kind::voiceWorkflow;
    std::shared_ptr<const InternalEditorContextSnapshot> internalEditor;
    if (targets && !voiceWorkflow)
        internalEditor = targets->captureInternalEditorContext();
    const VoiceWritebackRouteDecision route = VoiceWritebackRouteDecision::decide(operation, internalEditor != nullptr,
        VoiceWritebackInvocationContextPolicy::context(agentID, operation),
        VenkalRuntimeFeatures::unifiedVoiceWritebackEmergencyStop(),
        VenkalRuntimeFeatures::unifiedVoiceWritebackRollout(Environment::all()));
    const bool resultTime = route.route == VoiceWritebackDeliveryRoute::unifiedResultTime;
    std::optional<VoiceSourceApplicationIdentity> sourceApplication;
    quint64 writebackGeneration = 0;
    RecordingWritebackTargetHost::InputCounters countersAtStart {};
    // A begun writeback is consumed by the later delivery or ended here when the start fails.
    struct BegunWriteback {
        std::shared_ptr<RecordingWritebackTargetHost> targets;
        QUuid requestID;
        bool begun = false;
        bool consumed = false;
        ~BegunWriteback()
        {
            if (begun && !consumed && targets)
                targets->finishExpressionWriteback(requestID);
        }
    } begunWriteback { targets, recordingID };
    if (resultTime) {
        if (targets && ExpressionPolishSourceContextPolicy::shouldCapture(agentID, contextSharingEnabled()))
            sourceApplication = targets->expressionPolishSourceApplication();
        writebackGeneration = recording.takeNextExpressionWritebackGeneration();
        if (targets) {
            countersAtStart = targets->readInputCounters();
            targets->beginExpressionWriteback(recordingID, anchor);
            begunWriteback.begun = true;
            QCoro::Task<bool> capturing = targets->captureSystemPasteFocus(recordingID);
            const bool captured = co_await std::move(capturing);
            if (!current())
                co_return;
            if (captured)
                targets->applySystemPasteFocusGuard(recordingID, false);
        }
    }

    QCoro::Task<AudioInputDeviceSelection> choosing = audioInputSelectionForRecording();
    const AudioInputDeviceSelection selection = co_await std::move(choosing);
    if (!current())
        co_return;
    std::optional<AudioInputDeviceInfo> inputDevice;
    if (selection.shouldSwitchSystemDefault)
        inputDevice = selection.selectedDevice;

    std::shared_ptr<VoiceActivitySession> activity = m_dependencies.makeVoiceActivity
        ? m_dependencies.makeVoiceActivity()
        : std::make_shared<VoiceActivitySession>();
    recording.setRecordingVoiceActivity(activity);
    // The live transcript is an internal tool: only in internal test mode, never for a voice
    // command.
    std::shared_ptr<LocalLivePreviewSession> livePreview;
    if (VenkalRuntimeFeatures::localLivePreview() && VenkalRuntimeFeatures::internalTestMode() && !voiceWorkflow) {
        LocalLivePreviewSession::Present present = HubLivePreview::makePresenter(*m_hub, m_dependencies.livePreviewHUD);
        livePreview = m_dependencies.makeLivePreview ? m_dependencies.makeLivePreview(recordingID, std::move(present))
                                                     : LocalLivePreviewSession::makeIfAvailable(recordingID, std::move(present));
    }
    LocalLivePreviewSession::PCMSink previewSink = livePreview ? livePreview->pcmSink() : LocalLivePreviewSession::PCMSink {};
    RealtimePCMSink sink = [activity, previewSink](const QByteArray& chunk) -> Result<Done, AudioRecordingFailure> {
        activity->appendPCM(chunk);
        if (previewSink)
            previewSink(chunk);
        return Done {};
    };
    QCoro::Task<AudioRecorder::StartResult> starting = m_recorder->start(inputDevice, std::move(sink));
    const AudioRecorder::StartResult started = co_await std::move(starting);
    if (!self || !m_hub)
        co_return;

    std::optional<AudioRecordingFailure> failure;
    if (!started)
        failure = started.error();
    else if (!current()) {
        m_recorder->cancel();
        failure = AudioRecordingFailure::cancelled();
    }
    if (failure) {
        if (!current() || failure->isCancellation())
            co_return;
        recording.setPendingRecordingHUDToast(std::nullopt);
        const CaughtError caught = failure->kind() == AudioRecordingFailure::Kind::recorder && failure->recorderError()
            ? CaughtError(*failure->recorderError())
            : CaughtError(PlatformErrorDescription { failure->message().isEmpty()
                    ? QStringLiteral("The recording could not start.")
                    : failure->message() });
        // No room for the recording's file: the person reads that the disk is full where they
        // pressed, not only in the error center (a full disk is no fault of the microphone's).
        const bool diskFull = failure->kind() == AudioRecordingFailure::Kind::platform
            && (failure->code() == ENOSPC || failure->code() == EDQUOT);
        const QString message = diskFull ? recording_texts::recordingStartDiskFull(language()) : m_hub->localizedErrorMessage(caught);
        setStatusMessage(recording_texts::failedToStartRecording(language(), message));
        // Told where the person pressed, whatever is on screen: over another panel (a draft, the
        // fallback text, a preview, a result card) as the recording's own HUD would have taken
        // its place, and on the HUD of an earlier take as a message on it, so that take's offer
        // stays in view. The status line alone left the press answering nothing.
        const QString title = VenkalCopy(language()).recordingStartFailureTitle(failure->recorderError());
        m_hub->errorCenter().recordAppError(title, message, QStringLiteral("voice_input"), std::nullopt, {});
        if (!statusHUD().isVisible() || !statusHUD().showToast(title + QLatin1Char(' ') + message, 2.6))
            presentErrorHUD(title, message, diskFull, 2.6);
        co_return;
    }

    // The admitted recording runs: its AI flow begins here (a voice workflow reports its own).
    // Only a start from Home names where it came from; a shortcut's or the menu's labels are
    // the invocation's ("agent_invoked"), and the flow itself is a voice capture.
    m_hub->trackAIFlowRequested(operation, agentID,
        RecordingSession::homeAnalyticsEntrySource(analyticsSurface, analyticsEntrySource),
        RecordingSession::homeAnalyticsSurface(analyticsSurface));
    // A voice-command preview still on its way for an earlier recording is dropped when it
    // arrives: this recording's run is the current one now.
    m_hub->panels().replaceVoiceCommandPreviewLifecycleGeneration();
    // Speaking again ends the observation of the last written field; what the user had
    // finished correcting there is still learned.
    if (LearningHubService* learning = m_hub->services().learning.get())
        learning->correctionLearningRecordingDidStart();
    // The delivery's writer and coordinator are made now, while the user speaks: made by the
    // first delivery, they were built inside its writeback window.
    if (resultTime)
        prepareHubVoiceDelivery(*m_hub, *this, m_cancellations, m_dependencies.interactionAnchors);
    if (livePreview)
        HubLivePreview::begin(*m_hub, livePreview, QString(),
            m_hub->expressionPolishV2ProtectedTerms(
                m_hub->userData().workspace().inputPreferences.inputLanguage, std::nullopt, 20));
    if (resultTime && targets && targets->readInputCounters() != countersAtStart)
        targets->invalidateExpressionWritebackPrewarm(recordingID, m_clock->now());
    recording.setVoiceDeliveryForegroundAuthority(VoiceDeliveryForegroundAuthority {});

    RecordingSession session;
    session.id = recordingID;
    session.writebackGeneration = writebackGeneration;
    session.deliveryRoute = route.route;
    session.deliveryContext = VoiceDeliveryContext::placeholder(route.route, route.preflightRejection);
    session.operation = operation;
    session.invocation = invocation;
    session.agentID = agentID;
    session.requestedAt = requestedAt;
    session.requestedUptime = requestedUptime;
    session.startedAt = started.value().startedAt;
    session.startedUptime = m_clock->uptime();
    session.recordingHUDShownAt = m_clock->now();
    session.interactionAnchor = anchor;
    session.audioInputSelection = std::make_shared<const AudioInputDeviceSelection>(selection);
    session.audioInputSwitch = std::make_shared<const AudioInputDeviceSwitchResult>(m_recorder->lastInputDeviceSwitchResult());
    session.homeWorkflowActivityScope.firebaseDataNamespace = m_hub->firebaseDataNamespace();
    session.homeWorkflowActivityScope.awaitedStoredAccount = !m_hub->firebaseDataNamespace() && m_hub->isAwaitingStartupAccount();
    session.homeWorkflowActivityScope.agentID = agentID;
    session.analyticsEntrySource = analyticsEntrySource;
    session.analyticsSurface = analyticsSurface;
    session.dictationMode = dictation_mode::captureMode(operation, agent ? &*agent : nullptr);
    recording.setSession(session);
    // What the take is for, beside it while it is recorded and processed: a kill or a quit
    // before it is answered leaves it to the next start, which keeps it for this account.
    if (const std::optional<QString> file = m_recorder->currentFileURL()) {
        const QUrl url(*file);
        if (!LeftoverRecording::describe(url.isLocalFile() ? url.toLocalFile() : *file, session))
            qCWarning(lcRecordingControl) << "what the recording is for could not be written beside it";
    }
    if (operation.isVoiceWorkflow()) {
        reportToOnboardingDemo([&](OnboardingVozudiRidiLifecycle& demo) {
            demo.recordingStarted(recordingID, agentID, onboardingActivation);
        });
    }
    begunWriteback.consumed = true;
    const HubTaskHandle deliveryContextTask = HubTaskHandle::start();
    recording.modifyRecordingDeliveryContextTasks(
        [&](HubRecordingState::TaskMap& tasks) { tasks.insert(recordingID, deliveryContextTask); });

    recording.modifyRecordingIDTokenTasks([&](HubRecordingState::IDTokenPreparationMap& tasks) {
        tasks.insert(recordingID, m_hub->idTokenFront().startRecordingIDTokenPreparation(recordingID));
    });
    m_hub->beginRuntimeAdmissionPreparation(session);
    m_hub->setIsRecording(true);

    setStatusMessage(recordingStatusMessage(operation, agentID));
    m_recordingLifecycleID = lifecycleID;
    holdThePanelUnderTheTake();
    startRecordingHUD(recordingHUDTitle(operation, agentID), QString(), lifecycleID);
    QCoro::connect(warnWhenTheRecordingCannotBeProcessed(recordingID), this, [] { });
    if (analyticsSurface == QStringLiteral("home_dashboard")) {
        if (analyticsEntrySource == QStringLiteral("home_input_card"))
            recording.setHomeFlowRecordingStart(HomeFlowRecordingStart { QUuid::createUuid(), AgentFlowKind::input });
        else if (analyticsEntrySource == QStringLiteral("home_workflow_card"))
            recording.setHomeFlowRecordingStart(HomeFlowRecordingStart { QUuid::createUuid(), AgentFlowKind::workflow });
    }
    installVoiceCancellationHotkeyIfNeeded();
    scheduleRecordingAutoStop(recordingID);
    scheduleRecordingSilenceAutoStop(recordingID, activity);
    QCoro::connect(m_hub->refreshPermissions(false, QStringLiteral("status_refresh"), false), this, [] { });

    static const char* const operationNames[] = { "voice_input", "smart_reply", "translation", "voice_workflow" };
    AnalyticsParameters parameters {
        { QStringLiteral("operation"), AnalyticsValue(QString::fromLatin1(operationNames[int(operation.kind())])) },
        { QStringLiteral("input_mode"), AnalyticsValue(QStringLiteral("ai")) },
        { QStringLiteral("ax_perm"),
            AnalyticsValue(accessibilityTrusted ? QStringLiteral("granted") : QStringLiteral("missing")) },
    };
    m_hub->analytics().logEvent(QStringLiteral("voice_capture_start"), parameters);
    Q_UNUSED(agent);
    QCoro::connect(resolveDeliveryContext(recordingID, deliveryContextTask, operation, internalEditor, route.route,
                       route.preflightRejection, sourceApplication, accessibilityTrusted),
        this, [] { });
}

bool RecordingControlService::contextSharingEnabled() const
{
    return m_hub->userData().workspace().inputPreferences.contextSharingEnabled;
}

QCoro::Task<void> RecordingControlService::resolveDeliveryContext(QUuid recordingID, HubTaskHandle handle,
    VoiceCaptureOperation operation, std::shared_ptr<const InternalEditorContextSnapshot> internalEditor,
    VoiceWritebackDeliveryRoute route, std::optional<DeliveryTargetRejection> preflightRejection,
    std::optional<VoiceSourceApplicationIdentity> sourceApplication, bool accessibilityTrusted)
{
    QPointer<RecordingControlService> self(this);
    const std::shared_ptr<RecordingWritebackTargetHost> targets = m_dependencies.writebackTargets;
    std::optional<VoiceDeliveryContext> context;
    if (operation.kind() == VoiceCaptureOperation::Kind::voiceWorkflow) {
        context = VoiceDeliveryContext::ManualCopyOnly { ManualCopyReason::noFocusedEditableElement, nullptr };
    } else if (internalEditor) {
        context = VoiceDeliveryContext::InternalEditor { internalEditor };
    } else if (route == VoiceWritebackDeliveryRoute::unifiedResultTime) {
        std::optional<VoiceSourceContextSnapshot> sourceContext;
        if (targets && accessibilityTrusted && sourceApplication && contextSharingEnabled()) {
            QCoro::Task<std::optional<VoiceSourceContextSnapshot>> capturing
                = targets->captureSourceContext(*sourceApplication, 0.15);
            sourceContext = co_await std::move(capturing);
            if (!self || !m_hub)
                co_return;
            // The user may have cancelled, or turned sharing off, while it was read.
            if (handle.isCancelled() || !contextSharingEnabled())
                sourceContext.reset();
        }
        context = VoiceDeliveryContext::ResultTimeExternal { nullptr, sourceContext, preflightRejection };
    } else {
        context = VoiceDeliveryContext::ManualCopyOnly { ManualCopyReason::deliveryTemporarilyUnavailable, nullptr };
    }
    // A late answer never lands on a newer recording, nor on one already stopped.
    HubRecordingState& recording = m_hub->recording();
    const auto entry = recording.recordingDeliveryContextTasks().constFind(recordingID);
    if (entry == recording.recordingDeliveryContextTasks().constEnd() || !(*entry == handle) || !m_hub->isRecording()
        || !recording.session() || recording.session()->id != recordingID)
        co_return;
    RecordingSession session = *recording.session();
    session.deliveryContext = *context;
    recording.setSession(session);
}

void RecordingControlService::reportToOnboardingDemo(const std::function<void(OnboardingVozudiRidiLifecycle&)>& event)
{
    if (m_hub)
        m_hub->userData().reportOnboardingVozudiRidiEvent(event);
}

// The sign-in the upload will need is asked for as the recording starts. When it fails (no
// network, no service, no account), the person learns it while speaking, on the recording HUD,
// instead of after minutes of speech.
QCoro::Task<void> RecordingControlService::warnWhenTheRecordingCannotBeProcessed(QUuid recordingID)
{
    QPointer<RecordingControlService> self(this);
    std::shared_ptr<SharedIDTokenFlight> flight;
    if (const auto it = m_hub->recording().recordingIDTokenTasks().constFind(recordingID);
        it != m_hub->recording().recordingIDTokenTasks().constEnd())
        flight = it->outcome;
    if (!flight)
        co_return;
    const SharedIDTokenFlight::TokenResult token = co_await flight->result();
    if (!self || !m_hub || token || token.error().isCancellation() || !m_hub->isRecording() || !m_hub->recording().session()
        || m_hub->recording().session()->id != recordingID)
        co_return;
    const QString notice = recording_texts::recordingCannotBeProcessed(language(), recording_texts::isNoAccountFailure(token.error()));
    m_hub->recording().setPendingRecordingHUDToast(notice);
    statusHUD().showToast(notice, kCannotBeProcessedToastSeconds);
    qCInfo(lcRecordingControl) << "the recording cannot be processed now: its sign-in failed";
}

} // namespace venkal

#include "moc_recording_control_service.cpp"
