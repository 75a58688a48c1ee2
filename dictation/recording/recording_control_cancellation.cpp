// Cancelling what the user started: the recording (starting or running), the panel scopes,
// the result-time writeback of a recording, the input-cancelled notice and Escape.

#include "dictation/recording/recording_control_service.h"

#include "app/analytics/analytics_service.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/recording/voice_capture_feedback_event.h"
#include "app/recording/recording_session.h"
#include "app/shell/runtime_status_model.h"
#include "app/shortcuts/hotkey_center.h"
#include "audio/recording/audio_recorder.h"
#include "dictation/pipeline/hub_voice_pipeline.h"
#include "dictation/pipeline/leftover_recording.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_texts.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/writer/typing_runs.h"
#include "platform/system/process/environment.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcRecordingControl)

namespace venkal {

namespace {

constexpr quint32 kEscapeKeyCode = 53;
// Long enough to be read on a processing HUD that may give way to the result soon after.
constexpr double kEndedTakeToastSeconds = 4.0;
// A press within this moment of the end being told was on its way before the person saw it.
constexpr double kPressMeantForTheEndedTakeSeconds = 3.0;
constexpr double kInputCanceledNoticeSeconds = 2.0;
// Internal test mode keeps the input-cancelled notice on screen while the file this variable
// names exists, so that a test desktop pictures and reads the notice however long a busy
// machine takes over it; once the file is gone the notice goes as it would have.
std::optional<QString> inputCancelledHoldFile()
{
    if (!VenkalRuntimeFeatures::internalTestMode())
        return std::nullopt;
    const std::optional<QString> file = Environment::value(QLatin1String("VENKAL_TEST_HOLD_INPUT_CANCELLED_FILE"));
    if (!file || file->isEmpty() || !QFileInfo::exists(*file))
        return std::nullopt;
    return file;
}

// Hides the notice of `lifecycleID` once `file` is gone, unless another presentation took the
// panel first.
void releaseWhenGone(StatusHUDController& hud, const QString& lifecycleID, const QString& file)
{
    auto* poll = new QTimer(&hud);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, hud = QPointer<StatusHUDController>(&hud), lifecycleID, file] {
        const bool ours = hud && hud->currentPresentation() && hud->currentPresentation()->lifecycleID == lifecycleID;
        if (ours && QFileInfo::exists(file))
            return;
        poll->deleteLater();
        if (ours)
            hud->hide(StatusHUDController::DismissReason::autoHide);
    });
    poll->start();
}

QString inputCancelledLifecycleID(const QUuid& id)
{
    return QStringLiteral("voice-input-cancelled:") + id.toString(QUuid::WithoutBraces).toLower();
}

} // namespace

void RecordingControlService::endRecordingTasks(const QUuid& recordingID)
{
    m_hub->recording().removeRecordingTasks(recordingID);
}

void RecordingControlService::endRecordingForTermination()
{
    // The quit waits this long at most for the sound server to let the recording go.
    constexpr std::chrono::milliseconds bound { 2000 };
    const bool recordingUnderway = m_hub
        && (m_hub->isRecording() || m_hub->recording().recordingStartupID() || m_hub->recording().session());
    for (AudioRecorder* recorder : { m_recorder.get(), m_benchmarkRecorder.get() }) {
        if (recorder && !recorder->endForTermination(bound, recorder == m_recorder.get()))
            qCWarning(lcRecordingControl) << "the recorder did not stop within" << bound.count()
                                          << "ms of the quit; its file goes when it does";
    }
    if (!recordingUnderway)
        return;
    HubRecordingState& recording = m_hub->recording();
    if (const std::optional<RecordingSession>& session = recording.session())
        endRecordingTasks(session->id);
    recording.setRecordingStartupID(std::nullopt);
    recording.cancelRecordingAutoStopMonitors();
    recording.setRecordingAutoStopTask(std::nullopt);
    recording.setRecordingSilenceMonitorTask(std::nullopt);
    m_hub->setIsRecording(false);
    recording.setSession(std::nullopt);
    qCInfo(lcRecordingControl) << "the application quit during a recording: the recording ended and stays for the next start to keep";
}

void RecordingControlService::cancelRecording()
{
    endRecording(false);
}

void RecordingControlService::endRecordingForAccountChange()
{
    endRecording(true);
}

void RecordingControlService::endRecording(bool keepsTake)
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    if (recording.recordingStartupID()) {
        const bool panelShown
            = VenkalHUDPresentationArbiter::shared().hasVisiblePresentation() || statusHUD().isVisible();
        recording.setRecordingStartupID(std::nullopt);
        if (m_recorder)
            cancelRecorder();
        recording.setPendingRecordingHUDToast(std::nullopt);
        uninstallVoiceCancellationHotkeyIfNeeded();
        if (!panelShown)
            presentInputCancelledHUD(std::nullopt);
        return;
    }
    if (!m_hub->isRecording())
        return;
    const std::optional<QUuid> id = recording.session() ? std::optional(recording.session()->id) : std::nullopt;
    const quint64 generation = recording.session() ? recording.session()->writebackGeneration : 0;
    if (id)
        reportToOnboardingDemo([&](OnboardingVozudiRidiLifecycle& demo) { demo.recordingEnded(*id, true); });
    if (id)
        endRecordingTasks(*id);
    if (recording.recordingAutoStopTask())
        recording.recordingAutoStopTask()->cancel();
    recording.setRecordingAutoStopTask(std::nullopt);
    if (recording.recordingSilenceMonitorTask())
        recording.recordingSilenceMonitorTask()->cancel();
    recording.setRecordingSilenceMonitorTask(std::nullopt);
    const std::optional<RecordingSession> ended = recording.session();
    if (m_recorder && keepsTake && ended)
        QCoro::connect(keepEndedTake(*ended), this, [] { });
    else if (m_recorder)
        cancelRecorder();
    m_hub->setIsRecording(false);
    recording.setSession(std::nullopt);
    cancelResultTimeWritebackIfNeeded(id, generation);
    stopRecordingHUD();
    uninstallVoiceCancellationHotkeyIfNeeded();
    recording.setLastTranscript(QString());
    recording.setLastCorrectedTranscript(QString());
    recording.setLastOutput(QString());
    presentInputCancelledHUD(id ? std::optional(inputCancelledLifecycleID(*id)) : std::nullopt);
    if (ended && ended->operation.isVoiceWorkflow() && ended->agentID)
        tellHubVoiceInstructionRecordingCancelled(*m_hub, *ended->agentID);
}

void RecordingControlService::cancelResultTimeWritebackIfNeeded(const std::optional<QUuid>& sessionID, quint64 generation)
{
    if (!m_hub || !sessionID || generation == 0)
        return;
    HubRecordingState& recording = m_hub->recording();
    const WritebackEffectKey key { *sessionID, generation };
    cancelHubExpressionWriteback(*m_hub, *sessionID, generation);
    if (recording.voiceDeliveryForegroundAuthority().ownerKey == key)
        recording.setVoiceDeliveryForegroundAuthority(VoiceDeliveryForegroundAuthority {});
    recording.modifyRecordingExpressionWritebackPrewarmTasks([&](HubRecordingState::TaskMap& tasks) {
        if (auto it = tasks.find(*sessionID); it != tasks.end()) {
            it->cancel();
            tasks.erase(it);
        }
    });
}

void RecordingControlService::presentInputCancelledHUD(const std::optional<QString>& lifecycleID)
{
    const QString id = lifecycleID.value_or(inputCancelledLifecycleID(QUuid::createUuid()));
    if (!m_hub->recording().shouldPresentInputCancelledHUD(id))
        return;
    // Whoever follows the takes (the setup sheet's practice) learns that this one ended with
    // nothing to come, once per cancellation.
    VoiceCaptureFeedbackEvent cancelled;
    cancelled.token = QUuid::createUuid();
    cancelled.kind = VoiceCaptureFeedbackEvent::Cancelled {};
    m_hub->userData().setLastVoiceCaptureFeedback(cancelled);
    const QString title = recording_texts::inputCanceled(language());
    setStatusMessage(title);
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::success;
    presentation.title = title;
    presentation.detail = recording_texts::inputCanceledDetail(language());
    presentation.progressStartedAt = m_clock->now();
    presentation.lifecycleID = id;
    presentation.entrance = StatusHUDController::Entrance::animated;
    presentation.speaksAsItShows = true;
    // The fallback panel the take's HUD took the place of comes back once the notice was read:
    // the cancel ended nothing of the earlier take's words.
    if (m_panelUnderTheTake) {
        m_panelComesBackAfterTheNotice = true;
        QPointer<RecordingControlService> self(this);
        presentation.onDismiss = [self](StatusHUDController::DismissReason reason) {
            if (!self)
                return;
            self->m_panelComesBackAfterTheNotice = false;
            if (reason == StatusHUDController::DismissReason::autoHide)
                QMetaObject::invokeMethod(self, [self] {
                    if (self)
                        self->bringBackThePanelUnderTheTake();
                }, Qt::QueuedConnection);
        };
    }
    if (const std::optional<QString> hold = inputCancelledHoldFile()) {
        statusHUD().show(std::move(presentation), std::nullopt, true);
        releaseWhenGone(statusHUD(), id, *hold);
        return;
    }
    // Long enough to be read, also by a screen reader, before what was under it comes back.
    statusHUD().show(std::move(presentation), kInputCanceledNoticeSeconds, true);
}

void RecordingControlService::holdThePanelUnderTheTake()
{
    const VoiceInsertFallbackHUDController& panel = m_hub->voiceInsertFallbackHUD();
    if (panel.isVisible() && panel.currentPresentation()) {
        m_panelUnderTheTake = panel.currentPresentation();
        m_panelUnderTheTakeOffer = fallbackOfferID();
    } else if (!m_panelComesBackAfterTheNotice) {
        m_panelUnderTheTake.reset();
    }
}

std::optional<QUuid> RecordingControlService::fallbackOfferID() const
{
    const std::optional<VoiceInsertFallbackState>& offer = m_hub->recording().voiceInsertFallbackState();
    return offer ? std::optional(offer->id) : std::nullopt;
}

void RecordingControlService::bringBackThePanelUnderTheTake()
{
    std::optional<VoiceInsertFallbackHUDController::Presentation> panel = std::exchange(m_panelUnderTheTake, std::nullopt);
    if (!panel || !m_hub || m_hub->isRecording() || m_hub->recording().recordingStartupID())
        return;
    VoiceInsertFallbackHUDController& fallback = m_hub->voiceInsertFallbackHUD();
    // Something else took the screen meanwhile (another panel), or the words the panel's
    // buttons act on are another take's now: what is there stays.
    if (fallback.isVisible() || VenkalHUDPresentationArbiter::shared().hasVisiblePresentation()
        || fallbackOfferID() != m_panelUnderTheTakeOffer)
        return;
    fallback.show(std::move(*panel));
}

// --- Panel scopes ----------------------------------------------------------------------------

QUuid RecordingControlService::beginHUDProcessingCancellationScope()
{
    const QUuid id = m_hub->recording().openHUDProcessingCancellationScope();
    installVoiceCancellationHotkeyIfNeeded();
    return id;
}

bool RecordingControlService::cancelHUDProcessingCancellationScopeIfNeeded()
{
    return m_hub && m_hub->recording().cancelActiveHUDProcessingCancellationScope().has_value();
}

void RecordingControlService::finishHUDProcessingCancellationScope(const QUuid& scopeID)
{
    HubRecordingState& recording = m_hub->recording();
    recording.closeHUDProcessingCancellationScope(scopeID);
    if (!m_hub->isRecording() && !recording.isBusy())
        uninstallVoiceCancellationHotkeyIfNeeded();
}

// --- Escape ----------------------------------------------------------------------------------

void RecordingControlService::installVoiceCancellationHotkeyIfNeeded()
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    HotkeyCenter* hotkeys = m_hub->services().hotkeys.get();
    if (recording.voiceCancellationHotkeyID() || !hotkeys)
        return;
    QPointer<RecordingControlService> self(this);
    const std::optional<quint32> id = hotkeys->registerTransientHotkey(kEscapeKeyCode, 0, [self] {
        QMetaObject::invokeMethod(self, [self] {
            if (self)
                self->cancelActiveVoiceOperationViaEscape(QStringLiteral("system_hotkey"));
        }, Qt::QueuedConnection);
    });
    if (!id) {
        const QString stage = m_hub->isRecording() ? QStringLiteral("recording")
            : recording.isBusy()                   ? QStringLiteral("processing")
                                                   : QStringLiteral("idle");
        m_hub->analytics().logEvent(QStringLiteral("voice_escape_cancel_hotkey_reg_failed"),
            { { QStringLiteral("stage"), AnalyticsValue(stage) } });
        return;
    }
    recording.adoptVoiceCancellationHotkey(*id);
}

void RecordingControlService::uninstallVoiceCancellationHotkeyIfNeeded()
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    const std::optional<quint32> id = recording.voiceCancellationHotkeyID();
    if (!id)
        return;
    if (HotkeyCenter* hotkeys = m_hub->services().hotkeys.get())
        hotkeys->removeTransientHotkey(*id);
    recording.setVoiceCancellationHotkeyID(std::nullopt);
}

bool RecordingControlService::cancelActiveVoiceOperationViaEscape(const QString& source)
{
    if (!m_hub)
        return false;
    // A result being typed: Escape stops the keys (what is typed stays and the rest is offered
    // to copy); cancelling the run instead would leave the typing going.
    if (TypingRuns::instance().stopCurrent())
        return true;
    HubRecordingState& recording = m_hub->recording();
    const QDateTime now = m_clock->now();
    auto logStage = [&](const QString& stage) {
        m_hub->analytics().logEvent(QStringLiteral("voice_escape_cancel_triggered"),
            { { QStringLiteral("stage"), AnalyticsValue(stage) }, { QStringLiteral("source"), AnalyticsValue(source) } });
    };
    if (recording.isVoiceEscapeFollowUp(now))
        return true;
    if (m_hub->isRecording() || recording.recordingStartupID()) {
        recording.markVoiceEscapeCancellation(now, true);
        logStage(QStringLiteral("recording"));
        cancelRecording();
        return true;
    }
    if (recording.isBusy()) {
        recording.markVoiceEscapeCancellation(now, true);
        logStage(QStringLiteral("processing"));
        cancelVoiceProcessing();
        return true;
    }
    const std::optional<StatusHUDController::Presentation>& shown = statusHUD().currentPresentation();
    if (shown && shown->kind == StatusHUDController::Kind::recording) {
        statusHUD().hide(StatusHUDController::DismissReason::manual);
        recording.markVoiceEscapeCancellation(now, false);
        uninstallVoiceCancellationHotkeyIfNeeded();
        logStage(QStringLiteral("hud_dismiss"));
        return true;
    }
    if (dismissActiveHUDViaEscape()) {
        recording.markVoiceEscapeCancellation(now, false);
        logStage(QStringLiteral("hud_dismiss"));
        return true;
    }
    uninstallVoiceCancellationHotkeyIfNeeded();
    return false;
}

bool RecordingControlService::dismissActiveHUDViaEscape()
{
    // The topmost panel goes first: the Smart Actions draft and result, the writing check, then
    // the professional assistant's question and answer, the smart-reply draft and candidates,
    // last the insertion fallback.
    HubPanelState& panels = m_hub->panels();
    HubServices& services = m_hub->services();
    // A writing check whose panel was not on screen was closed unseen: the press goes on to the
    // next panel, and counts as handled either way.
    bool closedUnseen = false;
    if (panels.smartTranslateDraft()) {
        if (SmartActionsFlowHubService* flow = services.smartActionsFlow.get())
            flow->dismissSmartTranslateDraft(false);
        else
            panels.setSmartTranslateDraft(std::nullopt);
        return true;
    }
    if (panels.smartTranslateResult()) {
        panels.setSmartTranslateResult(std::nullopt);
        if (PanelHubService* panelService = services.panels.get())
            panelService->hideSmartTranslateHUD();
        return true;
    }
    if (panels.writingCheckResult()) {
        PanelHubService* panelService = services.panels.get();
        const bool onScreen = panelService && panelService->isSmartTranslateHUDVisible();
        panels.setWritingCheckResult(std::nullopt);
        if (panelService)
            panelService->hideSmartTranslateHUD();
        if (onScreen)
            return true;
        closedUnseen = true;
    }
    ProfessionalAssistantFlowHubService* assistant = services.professionalAssistantFlow.get();
    if (panels.professionalAssistantDraft() && assistant) {
        assistant->dismissProfessionalAssistantDraft();
        return true;
    }
    if (panels.professionalAssistantResult() && assistant) {
        assistant->dismissProfessionalAssistantResultHUD();
        return true;
    }
    SmartReplyFlowHubService* reply = services.smartReplyFlow.get();
    if (panels.smartReplyDraft() && reply) {
        reply->dismissSmartReplyDraft();
        return true;
    }
    if (panels.smartReplyResult() && reply) {
        reply->dismissSmartReplyResultHUD();
        return true;
    }
    HubRecordingState& recording = m_hub->recording();
    if (recording.voiceInsertFallbackState()) {
        recording.setVoiceInsertFallbackState(std::nullopt);
        return true;
    }
    return closedUnseen;
}

// --- Interruption ----------------------------------------------------------------------------

bool RecordingControlService::pressMeantForTheEndedTake()
{
    const std::optional<double> told = std::exchange(m_endedTakeToldAt, std::nullopt);
    return told && m_clock->uptime() - *told < kPressMeantForTheEndedTakeSeconds;
}

void RecordingControlService::handleRecordingInterruption(const std::optional<QString>& fileURL, int errorNumber)
{
    // The recorder hands us the partial file and we own it now.
    const auto discardFile = [&fileURL] {
        if (!fileURL)
            return;
        const QUrl url(*fileURL);
        LeftoverRecording::remove(url.isLocalFile() ? url.toLocalFile() : *fileURL);
    };
    if (!m_hub || !m_hub->isRecording()) {
        discardFile();
        return;
    }
    HubRecordingState& recording = m_hub->recording();
    // A recording that ended without being asked (the microphone unplugged, the sound server
    // gone) holds what the person said until then: it is processed as if they had stopped
    // there, and they are told so where they look.
    if (fileURL && recording.session()) {
        m_endedTakeFile = fileURL;
        m_endedTakeErrorNumber = errorNumber;
        if (startVoiceProcessingTask(m_clock->now(), m_clock->uptime())) {
            m_hub->analytics().logEvent(QStringLiteral("voice_capture_interrupted"), {});
            setStatusMessage(recording_texts::recordingInterruptedKept(language(), m_endedTakeErrorNumber));
            m_endedTakeToldAt = m_clock->uptime();
            qCInfo(lcRecordingControl) << "the recorder ended the recording by itself; what it holds is processed";
            return;
        }
        m_endedTakeFile.reset();
    }
    const std::optional<QUuid> id = recording.session() ? std::optional(recording.session()->id) : std::nullopt;
    const quint64 generation = recording.session() ? recording.session()->writebackGeneration : 0;
    if (id)
        reportToOnboardingDemo([&](OnboardingVozudiRidiLifecycle& demo) { demo.recordingEnded(*id, false); });
    if (id)
        endRecordingTasks(*id);
    recording.cancelRecordingAutoStopMonitors();
    recording.setRecordingAutoStopTask(std::nullopt);
    recording.setRecordingSilenceMonitorTask(std::nullopt);
    discardFile();
    m_hub->setIsRecording(false);
    recording.setSession(std::nullopt);
    cancelResultTimeWritebackIfNeeded(id, generation);
    stopRecordingHUD();
    uninstallVoiceCancellationHotkeyIfNeeded();
    recording.clearLastDictationTexts();
    setStatusMessage(recording_texts::recordingInterrupted(language()));
    statusHUD().hide(StatusHUDController::DismissReason::manual);
    m_hub->analytics().logEvent(QStringLiteral("voice_capture_interrupted"), {});
    qCInfo(lcRecordingControl) << "the recorder ended the recording by itself";
}

QCoro::Task<void> RecordingControlService::keepEndedTake(RecordingSession session)
{
    QPointer<RecordingControlService> self(this);
    QCoro::Task<std::optional<QString>> stopping = m_recorder->stop();
    const std::optional<QString> file = co_await std::move(stopping);
    if (!self || !self->m_hub || !file)
        co_return;
    const QUrl url(*file);
    const QString path = url.isLocalFile() ? url.toLocalFile() : *file;
    if (keepHubRecording(*self->m_hub, path, session))
        qCInfo(lcRecordingControl) << "the take under way when its account went is kept for it";
    LeftoverRecording::remove(path);
}

void RecordingControlService::cancelRecorder()
{
    const std::optional<QString> file = m_recorder->currentFileURL();
    m_recorder->cancel();
    if (file) {
        const QUrl url(*file);
        QFile::remove(LeftoverRecording::descriptionPath(url.isLocalFile() ? url.toLocalFile() : *file));
    }
}

QCoro::Task<std::optional<QString>> RecordingControlService::stopRecorderForProcessing()
{
    m_lastStopEndedByItself = m_endedTakeFile.has_value();
    if (std::optional<QString> ended = std::exchange(m_endedTakeFile, std::nullopt)) {
        // On the processing HUD just shown: the recording did not end as the person asked.
        statusHUD().showToast(recording_texts::recordingInterruptedKept(language(), m_endedTakeErrorNumber), kEndedTakeToastSeconds);
        co_return ended;
    }
    QCoro::Task<std::optional<QString>> stopping = m_recorder->stop();
    co_return co_await std::move(stopping);
}

} // namespace venkal
