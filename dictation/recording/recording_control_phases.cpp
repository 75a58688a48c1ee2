// What a running recording shows and what watches it: the recording HUD and its level meter,
// the time limit and the no-speech monitor.

#include "dictation/recording/recording_control_service.h"

#include "app/analytics/analytics_service.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/recording/recording_session.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "audio/recording/audio_recorder.h"
#include "audio/analysis/voice_activity_session.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_texts.h"
#include "learning/flows/recording_hud_prompt.h"
#include "platform/system/process/environment.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcRecordingControl)

namespace venkal {

namespace {

constexpr std::chrono::seconds kTimeLimitWarningAfter { 225 };
constexpr std::chrono::seconds kTimeLimitAfterWarning { 15 };
constexpr double kTimeLimitToastSeconds = 2.5;
constexpr double kTimeLimitReachedToastSeconds = 4.0;
constexpr std::chrono::milliseconds kNoSpeechPollInterval { 100 };
constexpr std::chrono::milliseconds kMeterInterval { 55 };
// A refused time-limit stop asks again this often.
constexpr std::chrono::seconds kTimeLimitStopRetryInterval { 1 };

// Internal test mode brings the time limit's warning forward on demand, so that the real
// program's countdown is read on a test desktop without a take of four minutes.
std::chrono::nanoseconds timeLimitWarningAfter()
{
    if (VenkalRuntimeFeatures::internalTestMode()) {
        if (const std::optional<QString> value = Environment::value(QLatin1String("VENKAL_TEST_TIME_LIMIT_WARNING_AFTER_MS"))) {
            bool parsed = false;
            const int milliseconds = value->toInt(&parsed);
            if (parsed && milliseconds >= 0)
                return std::chrono::milliseconds(milliseconds);
        }
    }
    return kTimeLimitWarningAfter;
}

bool isVoiceWorkflowRecording(const AppState& hub, const VoiceCaptureOperation& operation,
    const std::optional<QUuid>& agentID)
{
    if (operation.isVoiceWorkflow())
        return true;
    const std::optional<ExpressionAgent> agent = hub.expressionAgent(agentID);
    return agent && agent->mode == ExpressionAgentMode::workflow;
}

bool isRecordingSession(const AppState& hub, const QUuid& recordingID)
{
    const std::optional<RecordingSession>& session = hub.recording().session();
    return hub.isRecording() && session && session->id == recordingID;
}

} // namespace

// A built-in assistant's recording names what it will do with the speech.
QString RecordingControlService::recordingStatusMessage(
    const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID) const
{
    if (const std::optional<QString> prompt = builtInRecordingHUDPrompt(m_hub->expressionAgent(agentID), language()))
        return *prompt;
    return recording_texts::recordingStatusMessage(language(), isVoiceWorkflowRecording(*m_hub, operation, agentID));
}

QString RecordingControlService::recordingHUDTitle(
    const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID) const
{
    if (const std::optional<QString> prompt = builtInRecordingHUDPrompt(m_hub->expressionAgent(agentID), language()))
        return *prompt;
    return recording_texts::recordingHUDTitle(language(), isVoiceWorkflowRecording(*m_hub, operation, agentID));
}

void RecordingControlService::startRecordingHUD(const QString& title, const QString& detail, const QString& lifecycleID)
{
    if (!m_hub || !m_recorder || m_recorder->lifecycleState() != AudioRecorder::LifecycleState::recording)
        return;
    HubRecordingState& recording = m_hub->recording();
    const std::optional<QString> toast = recording.pendingRecordingHUDToast();
    recording.setPendingRecordingHUDToast(std::nullopt);
    if (recording.recordingMeterTask())
        recording.recordingMeterTask()->cancel();

    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::recording;
    presentation.title = title;
    presentation.detail = detail;
    const std::optional<AudioRecorder::MeterLevels> levels = m_recorder->currentMeterLevels();
    presentation.level = levels ? levels->normalizedAverage : 0;
    presentation.progressStartedAt = m_clock->now();
    QPointer<RecordingControlService> self(this);
    presentation.onCancel = [self] {
        QMetaObject::invokeMethod(self, [self] {
            if (self)
                self->cancelRecording();
        }, Qt::QueuedConnection);
    };
    if (toast)
        presentation.toast = StatusHUDController::Toast { *toast };
    presentation.lifecycleID = lifecycleID;
    presentation.entrance = StatusHUDController::Entrance::immediate;
    statusHUD().show(std::move(presentation), std::nullopt, false);

    const HubTaskHandle meter = HubTaskHandle::start();
    recording.setRecordingMeterTask(meter);
    QCoro::connect(meterLoop(meter), this, [] { });
}

QCoro::Task<void> RecordingControlService::meterLoop(HubTaskHandle handle)
{
    QPointer<RecordingControlService> self(this);
    std::shared_ptr<RecordingClock> clock = m_clock;
    while (self && m_hub && !handle.isCancelled() && m_hub->isRecording()) {
        QCoro::Task<bool> nap = clock->sleep(kMeterInterval, handle.token());
        co_await std::move(nap);
        if (!self || !m_hub || handle.isCancelled() || !m_hub->isRecording())
            co_return;
        const std::optional<AudioRecorder::MeterLevels> levels = m_recorder->currentMeterLevels();
        const double level = std::max(0.0, std::min(levels ? levels->normalizedAverage : 0.0, 1.0));
        StatusHUDController& hud = statusHUD();
        if (hud.currentPresentation() && hud.currentPresentation()->kind == StatusHUDController::Kind::recording) {
            StatusHUDController::Presentation shown = *hud.currentPresentation();
            shown.level = level;
            hud.setCurrentPresentation(shown);
            hud.recordingLevel().setValue(level);
        }
    }
}

// --- Time limit ------------------------------------------------------------------------------

void RecordingControlService::showRecordingToast(const QString& message)
{
    StatusHUDController& hud = statusHUD();
    if (!hud.currentPresentation() || hud.currentPresentation()->kind != StatusHUDController::Kind::recording)
        return;
    // Up past the next second's text, so the countdown never blinks off between two.
    hud.showToast(message, kTimeLimitToastSeconds);
}

void RecordingControlService::scheduleRecordingAutoStop(const QUuid& recordingID)
{
    HubRecordingState& recording = m_hub->recording();
    if (recording.recordingAutoStopTask())
        recording.recordingAutoStopTask()->cancel();
    const HubTaskHandle handle = HubTaskHandle::start();
    recording.setRecordingAutoStopTask(handle);
    QCoro::connect(timeLimitBody(recordingID, handle), this, [] { });
}

QCoro::Task<void> RecordingControlService::timeLimitBody(QUuid recordingID, HubTaskHandle handle)
{
    QPointer<RecordingControlService> self(this);
    std::shared_ptr<RecordingClock> clock = m_clock;
    QCoro::Task<bool> first = clock->sleep(timeLimitWarningAfter(), handle.token());
    co_await std::move(first);
    if (!self || !m_hub || handle.isCancelled() || !isRecordingSession(*m_hub, recordingID))
        co_return;
    setStatusMessage(recording_texts::timeLimitWarning(language()));
    m_hub->analytics().logEvent(QStringLiteral("voice_capture_duration_warning"),
        { { QStringLiteral("warning_at_secs"), AnalyticsValue(qint64(225)) },
            { QStringLiteral("limit_secs"), AnalyticsValue(qint64(240)) } });
    // The person looks at the recording HUD, not at the tray: the warning shows there, then
    // the seconds left, each second until the stop.
    // Each second is counted from the warning, so a late wake-up never pushes the stop back.
    showRecordingToast(recording_texts::timeLimitWarning(language()));
    const double warnedAt = clock->uptime();
    const int secondsAfterWarning = int(kTimeLimitAfterWarning.count());
    for (int elapsed = 1; elapsed <= secondsAfterWarning; ++elapsed) {
        const double wait = std::max(0.0, warnedAt + elapsed - clock->uptime());
        QCoro::Task<bool> second = clock->sleep(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(wait)), handle.token());
        co_await std::move(second);
        if (!self || !m_hub || handle.isCancelled() || !isRecordingSession(*m_hub, recordingID))
            co_return;
        if (elapsed < secondsAfterWarning)
            showRecordingToast(recording_texts::timeLimitSecondsLeft(language(), secondsAfterWarning - elapsed));
    }
    // The stop is asked for until a tracked task accepts it or the recording is over: a
    // stop that met a running task would otherwise leave the recording without its limit.
    while (self && m_hub && !handle.isCancelled() && isRecordingSession(*m_hub, recordingID)) {
        if (startVoiceProcessingTask(clock->now(), clock->uptime())) {
            setStatusMessage(recording_texts::timeLimitReached(language()));
            // Told where the person looks, who may be speaking on, not only in the tray.
            statusHUD().showToast(recording_texts::timeLimitReached(language()), kTimeLimitReachedToastSeconds);
            // The take ended by itself as much as at a full disk: a press that follows at once
            // was the person's stop, and starts no second take.
            m_endedTakeToldAt = clock->uptime();
            co_return;
        }
        refuseBusyStop();
        QCoro::Task<bool> retry = clock->sleep(kTimeLimitStopRetryInterval, handle.token());
        co_await std::move(retry);
    }
}

// --- No speech -------------------------------------------------------------------------------

void RecordingControlService::scheduleRecordingSilenceAutoStop(
    const QUuid& recordingID, std::shared_ptr<VoiceActivitySession> activity)
{
    HubRecordingState& recording = m_hub->recording();
    if (recording.recordingSilenceMonitorTask())
        recording.recordingSilenceMonitorTask()->cancel();
    const HubTaskHandle handle = HubTaskHandle::start();
    recording.setRecordingSilenceMonitorTask(handle);
    QCoro::connect(silenceMonitorBody(recordingID, std::move(activity), handle), this, [] { });
}

QCoro::Task<void> RecordingControlService::silenceMonitorBody(
    QUuid recordingID, std::shared_ptr<VoiceActivitySession> activity, HubTaskHandle handle)
{
    QPointer<RecordingControlService> self(this);
    std::shared_ptr<RecordingClock> clock = m_clock;
    const double startedAt = clock->uptime();
    bool warned = false;
    while (true) {
        if (!self || !m_hub || handle.isCancelled() || !isRecordingSession(*m_hub, recordingID))
            co_return;
        const bool stillSilent = activity->isAvailable() && !activity->hasSpeech();
        if (warned && !stillSilent) {
            presentVoiceActivityRecordingHUD(recordingID, false);
            warned = false;
        }
        switch (activity->idleAction(clock->uptime() - startedAt)) {
        case VoiceActivityIdleAction::stop:
            endRecordingDueToNoSpeechTimeout();
            co_return;
        case VoiceActivityIdleAction::warn:
            if (!warned) {
                presentVoiceActivityRecordingHUD(recordingID, true);
                warned = true;
            }
            break;
        case VoiceActivityIdleAction::continueRecording:
            break;
        }
        QCoro::Task<bool> nap = clock->sleep(kNoSpeechPollInterval, handle.token());
        const bool elapsed = co_await std::move(nap);
        if (!elapsed)
            co_return;
    }
}

void RecordingControlService::presentVoiceActivityRecordingHUD(const QUuid& sessionID, bool warning)
{
    if (!m_hub || !isRecordingSession(*m_hub, sessionID))
        return;
    const RecordingSession& session = *m_hub->recording().session();
    const QString title = recordingHUDTitle(session.operation, session.agentID);
    QPointer<RecordingControlService> self(this);
    auto onCancel = [self, sessionID] {
        if (self && self->m_hub && self->m_hub->recording().session()
            && self->m_hub->recording().session()->id == sessionID)
            self->cancelRecording();
    };
    StatusHUDController::Presentation presentation;
    if (warning) {
        auto onContinue = [self, sessionID] {
            if (!self || !self->m_hub || !isRecordingSession(*self->m_hub, sessionID))
                return;
            if (const auto& activity = self->m_hub->recording().recordingVoiceActivity())
                activity->markContinued();
            self->presentVoiceActivityRecordingHUD(sessionID, false);
        };
        presentation = voiceActivityWarningPresentation(onContinue, onCancel);
        presentation.title = title;
    } else {
        presentation.kind = StatusHUDController::Kind::recording;
        presentation.title = title;
        presentation.progressStartedAt = m_clock->now();
        presentation.onCancel = onCancel;
        presentation.entrance = StatusHUDController::Entrance::animated;
    }
    const std::optional<AudioRecorder::MeterLevels> levels = m_recorder->currentMeterLevels();
    presentation.level = levels ? levels->normalizedAverage : 0;
    presentation.lifecycleID = QStringLiteral("voice-activity-") + sessionID.toString(QUuid::WithoutBraces).toUpper();
    statusHUD().show(std::move(presentation), std::nullopt, false);
}

StatusHUDController::Presentation RecordingControlService::voiceActivityWarningPresentation(
    std::function<void()> onContinue, std::function<void()> onCancel) const
{
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::recording;
    presentation.title = recording_texts::noSpeechWarningTitle(language());
    presentation.detail = recording_texts::noSpeechWarningDetail(language());
    presentation.actions.append(StatusHUDController::Action { QUuid::createUuid(),
        recording_texts::keepRecording(language()), StatusHUDController::Action::Role::primary, std::move(onContinue) });
    presentation.onCancel = std::move(onCancel);
    presentation.progressStartedAt = m_clock->now();
    presentation.showsDetail = true;
    presentation.entrance = StatusHUDController::Entrance::immediate;
    return presentation;
}

void RecordingControlService::endRecordingDueToNoSpeechTimeout()
{
    if (!m_hub || !m_hub->isRecording())
        return;
    HubRecordingState& recording = m_hub->recording();
    const std::optional<QUuid> id = recording.session() ? std::optional(recording.session()->id) : std::nullopt;
    const quint64 generation = recording.session() ? recording.session()->writebackGeneration : 0;
    if (id)
        reportToOnboardingDemo([&](OnboardingVozudiRidiLifecycle& demo) { demo.recordingEnded(*id, false); });
    if (id)
        endRecordingTasks(*id);
    if (recording.recordingAutoStopTask())
        recording.recordingAutoStopTask()->cancel();
    recording.setRecordingAutoStopTask(std::nullopt);
    if (recording.recordingSilenceMonitorTask())
        recording.recordingSilenceMonitorTask()->cancel();
    recording.setRecordingSilenceMonitorTask(std::nullopt);
    cancelRecorder();
    m_hub->setIsRecording(false);
    recording.setSession(std::nullopt);
    cancelResultTimeWritebackIfNeeded(id, generation);
    stopRecordingHUD();
    uninstallVoiceCancellationHotkeyIfNeeded();
    recording.setLastTranscript(QString());
    recording.setLastCorrectedTranscript(QString());
    recording.setLastOutput(QString());
    const QString message = recording_texts::noSpeechStopped(language());
    setStatusMessage(message);
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = recording_texts::noSpeechTitle(language());
    presentation.detail = message;
    presentation.progressStartedAt = m_clock->now();
    presentation.entrance = StatusHUDController::Entrance::animated;
    statusHUD().show(std::move(presentation), 2.6, true);
}

} // namespace venkal
