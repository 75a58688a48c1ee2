// The single tracked processing task, the stop of a recording and the processing HUD.

#include "dictation/recording/recording_control_service.h"

#include "app/account/hub_id_token_front.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/hub/app_state.h"
#include "app/hub/earlier_runs_history_recovery.h"
#include "app/hub/hub_live_preview.h"
#include "app/hub/hub_recording_state.h"
#include "app/localization/interface_language.h"
#include "app/recording/recording_session.h"
#include "app/shell/runtime_status_model.h"
#include "audio/recording/audio_recorder.h"
#include "audio/analysis/voice_activity_session.h"
#include "dictation/pipeline/hub_voice_pipeline.h"
#include "dictation/pipeline/kept_recordings_notifier.h"
#include "dictation/pipeline/leftover_recording.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_texts.h"

#include <QFile>
#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcRecordingControl)

namespace venkal {

namespace {

QCoro::Task<void> noTrackedWork()
{
    co_return;
}

// A card of the wait for sending a kept take, or of how it ended: its title and why.
StatusHUDController::Presentation keptRecordingWaitCard(
    StatusHUDController::Kind kind, const QString& title, const QString& detail, const QDateTime& shownAt)
{
    StatusHUDController::Presentation card;
    card.kind = kind;
    card.title = title;
    card.detail = detail;
    card.showsDetail = true;
    card.progressStartedAt = shownAt;
    return card;
}

// The wait to send a kept take, told where the person pressed for as long as it lasts, with
// its reason and a way out that keeps the take. Over a take under way it is that take's toast
// instead, heard as an alert: the card would take the recording's indicator away, and the wait's
// Cancel is then its row's in History, where the person pressed.
void tellKeptRecordingWait(AppState& hub, InterfaceLanguage shownIn, const QDateTime& now, const QUuid& id,
    const QString& detail, const QString& overATake)
{
    if (hubTakeUnderWay(hub) && hub.statusHUD().showToast(overATake, 4.0))
        return;
    StatusHUDController::Presentation presentation = keptRecordingWaitCard(StatusHUDController::Kind::uploading,
        interface_language::localized(shownIn, QStringLiteral("等待发送"), QStringLiteral("Waiting to send")), detail, now);
    presentation.lifecycleID = hubKeptRecordingWaitName(id);
    // The panel takes the keyboard from the window the person pressed in, so Escape there
    // reaches Cancel without a click on the card first.
    presentation.requestsKeyWindow = true;
    StatusHUDController::Action cancel;
    cancel.title = interface_language::localized(shownIn, QStringLiteral("取消"), QStringLiteral("Cancel"));
    cancel.role = StatusHUDController::Action::Role::secondary;
    cancel.answersEscape = true;
    cancel.handler = [hub = QPointer<AppState>(&hub), id] {
        if (hub)
            cancelHubKeptRecordingWait(*hub, id);
    };
    presentation.actions = { cancel };
    hub.statusHUD().show(std::move(presentation));
}

// A kept take sent again while another take is recorded or processed: it goes after it. Named
// as a wait, so History's row says it waits and the start's offer passes it by.
class QueuedKeptRecordingSend final : public QObject {
public:
    QueuedKeptRecordingSend(const RecordingSession& queued, QObject& waits)
        : QObject(&waits)
        , session(queued)
    {
        setObjectName(hubKeptRecordingWaitName(queued.id));
    }
    const RecordingSession session;
};

QString localRecordingPath(const QString& fileURL)
{
    const QUrl url(fileURL);
    return url.isLocalFile() ? url.toLocalFile() : fileURL;
}

} // namespace

bool RecordingControlService::startTrackedVoiceProcessingTask(bool beginsBusyState, TrackedWork work)
{
    if (!m_hub)
        return false;
    HubRecordingState& recording = m_hub->recording();
    if (recording.voiceProcessingTask())
        return false;
    if (beginsBusyState && (recording.voiceProcessingBusyOwnerID() || recording.isBusy()))
        return false;
    const QUuid taskID = QUuid::createUuid();
    recording.setVoiceProcessingTaskID(taskID);
    m_cancellations.registerTask(taskID, m_hub->account().agentAccountGeneration());
    if (beginsBusyState) {
        recording.setAgentTextBusyOwnerID(std::nullopt);
        recording.setVoiceProcessingBusyOwnerID(taskID);
        recording.setIsBusy(true);
    }
    // The slot is taken before the work runs: work that ends without suspending still finds
    // its own task in the slot and frees it.
    const HubTaskHandle handle = HubTaskHandle::start();
    recording.setVoiceProcessingTask(handle);
    QCoro::connect(runTracked(taskID, handle, std::move(work)), this, [] { });
    return true;
}

QCoro::Task<void> RecordingControlService::runTracked(QUuid taskID, HubTaskHandle handle, TrackedWork work)
{
    QPointer<RecordingControlService> self(this);
    QCoro::Task<void> running = work(taskID, handle.token());
    co_await std::move(running);
    if (!self || !m_hub)
        co_return;
    m_cancellations.finish(taskID);
    finishTrackedVoiceProcessingBusy(taskID);
    HubRecordingState& recording = m_hub->recording();
    if (recording.voiceProcessingTaskID() == taskID) {
        recording.setVoiceProcessingTask(std::nullopt);
        recording.setVoiceProcessingTaskID(std::nullopt);
    }
}

bool RecordingControlService::startVoiceProcessingTask(const QDateTime& stopRequestedAt, double stopRequestedUptime)
{
    QPointer<RecordingControlService> self(this);
    return startTrackedVoiceProcessingTask(false,
        [self, stopRequestedAt, stopRequestedUptime](QUuid taskID, CancellationToken cancellation) {
            return self ? self->stopRecordingAndProcess(taskID, stopRequestedAt, stopRequestedUptime, cancellation)
                        : noTrackedWork();
        });
}

void RecordingControlService::resendFailedRecording(const RecordingSession& session)
{
    if (!m_hub)
        return;
    // A take an earlier run kept may have its words among the ledger's records the start is
    // still waiting to read: sent now, they could reach History twice. A take of this run
    // cannot, and goes at once.
    EarlierRunsHistoryRecovery& recovery = EarlierRunsHistoryRecovery::of(*m_hub);
    if (recovery.holds(session.startedAt)) {
        waitToResendFailedRecording(session, recovery);
        return;
    }
    if (hubTakeUnderWay(*m_hub)) {
        const QHash<QUuid, VoiceProcessingCancellationOwner::Entry>& running = m_cancellations.entries();
        const bool beingSent = std::any_of(running.cbegin(), running.cend(),
            [&](const VoiceProcessingCancellationOwner::Entry& entry) { return entry.recordingID == session.id; });
        if (beingSent) {
            refuseBusyStop();
            return;
        }
        sendAfterTheCurrentTake(session, recovery);
        return;
    }
    // What the upload waits for was let go with the first run: a sign-in token and the
    // admission of this dictation, prepared again as a recording's start prepares them.
    m_hub->recording().modifyRecordingIDTokenTasks([&](HubRecordingState::IDTokenPreparationMap& tasks) {
        tasks.insert(session.id, m_hub->idTokenFront().startRecordingIDTokenPreparation(session.id));
    });
    m_hub->beginRuntimeAdmissionPreparation(session);
    QPointer<RecordingControlService> self(this);
    startTrackedVoiceProcessingTask(false, [self, session](QUuid taskID, CancellationToken cancellation) {
        return self && self->m_hub ? resendHubFailedRecording(*self->m_hub, *self, self->m_cancellations,
                                         self->m_dependencies.interactionAnchors, taskID, session, cancellation)
                                   : noTrackedWork();
    });
}

void RecordingControlService::sendAfterTheCurrentTake(const RecordingSession& session, EarlierRunsHistoryRecovery& waits)
{
    // Pressed again while it waits: it is already in the line.
    if (hubKeptRecordingWait(waits, session.id))
        return;
    new QueuedKeptRecordingSend(session, waits);
    emit hubKeptRecordingsNotifier(*m_hub).changed();
    qCInfo(lcRecordingControl).noquote() << "the kept recording of" << session.id.toString(QUuid::WithoutBraces)
                                         << "is sent after the take under way";
    const InterfaceLanguage shownIn = language();
    tellKeptRecordingWait(*m_hub, shownIn, m_clock->now(), session.id,
        interface_language::localized(shownIn, QStringLiteral("当前任务完成后即发送这段录音。"),
            QStringLiteral("This recording is sent once the current task is done.")),
        interface_language::localized(shownIn, QStringLiteral("等待发送：当前任务完成后即发送这段录音。"),
            QStringLiteral("Waiting to send: this recording is sent once the current task is done.")));
    QPointer<RecordingControlService> self(this);
    // One at a time, in the order they were pressed: the first in the line goes, and the next
    // waits for it as it waited for the take before.
    const std::function<void()> sendFirst = [self, line = QPointer<QObject>(&waits)] {
        auto* first = line ? line->findChild<QueuedKeptRecordingSend*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!first || !self || !self->m_hub)
            return;
        const RecordingSession next = first->session;
        delete first;
        emit hubKeptRecordingsNotifier(*self->m_hub).changed();
        StatusHUDController& hud = self->statusHUD();
        if (hud.currentPresentation() && hud.currentPresentation()->lifecycleID == hubKeptRecordingWaitName(next.id))
            hud.hide(StatusHUDController::DismissReason::replaced);
        self->resendFailedRecording(next);
    };
    // Each press waits on its own, so the line never outlives its waits; none is tied to a take
    // in the line, which the one before may take out.
    whenHubVoiceIsIdle(*m_hub, this, sendFirst);
}

void RecordingControlService::waitToResendFailedRecording(const RecordingSession& session, EarlierRunsHistoryRecovery& recovery)
{
    // The wait is the child that carries the waiter: gone (cancelled), its send never runs. A
    // second press finds it and only shows it again.
    // Held by the recovery, History's row finds it there and says the take waits.
    const QString waitName = hubKeptRecordingWaitName(session.id);
    QObject* waiting = hubKeptRecordingWait(recovery, session.id);
    const bool begun = waiting != nullptr;
    if (!waiting) {
        waiting = new QObject(&recovery);
        waiting->setObjectName(waitName);
        emit hubKeptRecordingsNotifier(*m_hub).changed();
    }
    // It lasts seconds, on a busy ledger.
    const InterfaceLanguage shownIn = language();
    tellKeptRecordingWait(*m_hub, shownIn, m_clock->now(), session.id,
        interface_language::localized(shownIn, QStringLiteral("历史记录仍在载入上次运行留下的内容，完成后即发送这段录音。"),
            QStringLiteral("History is still taking in what the last session left. This recording is sent once that is done.")),
        interface_language::localized(shownIn, QStringLiteral("等待发送：历史记录载入上次运行留下的内容后即发送这段录音。"),
            QStringLiteral("Waiting to send: this recording is sent once History has taken in what the last session left.")));
    QPointer<QObject> wait(waiting);
    QPointer<RecordingControlService> self(this);
    if (begun)
        return;
    qCInfo(lcRecordingControl).noquote() << "the kept recording of" << session.id.toString(QUuid::WithoutBraces)
                                         << "is sent once the start has read the earlier runs' History records";
    recovery.whenSettled(waiting, [self, wait, waitName, session] {
        delete wait.data();
        if (!self || !self->m_hub)
            return;
        emit hubKeptRecordingsNotifier(*self->m_hub).changed();
        StatusHUDController& hud = self->statusHUD();
        const bool shown = hud.currentPresentation() && hud.currentPresentation()->lifecycleID == waitName;
        const QList<ExpressionHistoryEntry> history = self->m_hub->recentExpressions();
        const bool inHistory = std::any_of(history.cbegin(), history.cend(),
            [&](const ExpressionHistoryEntry& entry) { return entry.id == session.id; });
        // Sent or not, the take goes its usual way: one whose words the start put in History is
        // removed there, not sent.
        self->resendFailedRecording(session);
        if (!shown)
            return;
        const bool replaced = !hud.currentPresentation() || hud.currentPresentation()->lifecycleID != waitName;
        if (inHistory) {
            const InterfaceLanguage language = self->language();
            hud.show(keptRecordingWaitCard(StatusHUDController::Kind::success,
                         interface_language::localized(language, QStringLiteral("已在历史记录中"), QStringLiteral("Already in History")),
                         interface_language::localized(language, QStringLiteral("这段录音的文字此前已保存到历史记录中，未再次发送。"),
                             QStringLiteral("The words of this recording were in History already. It was not sent again.")),
                         self->m_clock->now()),
                4.0);
        } else if (!replaced) {
            hud.hide(StatusHUDController::DismissReason::replaced);
        }
    });
}

void RecordingControlService::offerKeptRecordingsAtStartup()
{
    if (!m_hub) {
        m_keptRecordingsOfferAwaitsTheHub = true;
        return;
    }
    offerHubKeptRecordings(*m_hub, *this, m_cancellations, m_dependencies.interactionAnchors);
}

bool RecordingControlService::keepLeftoverRecording(const QString& recordingPath)
{
    return keepHubLeftoverRecording(recordingPath);
}

void RecordingControlService::offerLeftoverRecordings()
{
    if (m_hub)
        offerHubLeftoverRecordings(*m_hub);
}

void RecordingControlService::takeOverKeptRecordings(const FirebaseLocalDataScope& scope)
{
    if (m_hub)
        takeOverHubKeptRecordings(*m_hub, scope);
}

void RecordingControlService::beginTrackedVoiceProcessingBusy(const QUuid& taskID)
{
    HubRecordingState& recording = m_hub->recording();
    if (recording.voiceProcessingTaskID() != taskID)
        return;
    recording.setVoiceProcessingBusyOwnerID(taskID);
    recording.setIsBusy(true);
}

void RecordingControlService::finishTrackedVoiceProcessingBusy(const QUuid& taskID)
{
    HubRecordingState& recording = m_hub->recording();
    if (recording.voiceProcessingBusyOwnerID() != taskID)
        return;
    recording.setVoiceProcessingBusyOwnerID(std::nullopt);
    recording.setIsBusy(false);
    uninstallVoiceCancellationHotkeyIfNeeded();
}

void RecordingControlService::stopRecordingHUD()
{
    HubRecordingState& recording = m_hub->recording();
    if (const std::shared_ptr<VoiceActivitySession>& activity = recording.recordingVoiceActivity())
        activity->cancel();
    recording.setRecordingVoiceActivity(nullptr);
    if (recording.recordingMeterTask())
        recording.recordingMeterTask()->cancel();
    recording.setRecordingMeterTask(std::nullopt);
    if (recording.recordingSilenceMonitorTask())
        recording.recordingSilenceMonitorTask()->cancel();
    recording.setRecordingSilenceMonitorTask(std::nullopt);
    HubLivePreview::recordingHUDTakenDown(*m_hub);
}

QCoro::Task<void> RecordingControlService::stopRecordingAndProcess(
    QUuid taskID, QDateTime stopRequestedAt, double stopRequestedUptime, CancellationToken cancellation)
{
    // The demo learns of the processing of its recording, and of its end in whatever way the
    // work leaves (finished, failed, cancelled or dropped with this service).
    struct ProcessingReport {
        QPointer<RecordingControlService> service;
        std::optional<QUuid> recordingID;
        CancellationToken cancellation;
        ~ProcessingReport()
        {
            if (service && recordingID) {
                const QUuid id = *recordingID;
                const bool cancelled = cancellation.isCancelled();
                service->reportToOnboardingDemo(
                    [&](OnboardingVozudiRidiLifecycle& demo) { demo.processingEnded(id, cancelled); });
            }
        }
    } processingReport { this, std::nullopt, cancellation };
    if (m_hub && m_hub->recording().session()) {
        processingReport.recordingID = m_hub->recording().session()->id;
        reportToOnboardingDemo(
            [&](OnboardingVozudiRidiLifecycle& demo) { demo.processingStarted(*processingReport.recordingID, taskID); });
    }
    // The dictation pipeline takes the stop over unless a file taker was given in its place.
    if (m_hub && !m_dependencies.takeRecordedFile) {
        QCoro::Task<void> pipeline = runHubVoicePipeline(*m_hub, *this, m_cancellations, m_dependencies.interactionAnchors,
            taskID, stopRequestedAt, stopRequestedUptime, cancellation);
        co_await std::move(pipeline);
        co_return;
    }
    QPointer<RecordingControlService> self(this);
    if (!m_hub || !m_hub->isRecording() || !m_hub->recording().session())
        co_return;
    HubRecordingState& recording = m_hub->recording();
    const RecordingSession session = *recording.session();
    beginTrackedVoiceProcessingBusy(taskID);
    installVoiceCancellationHotkeyIfNeeded();
    if (recording.recordingAutoStopTask())
        recording.recordingAutoStopTask()->cancel();
    recording.setRecordingAutoStopTask(std::nullopt);
    m_hub->setIsRecording(false);
    HubLivePreview::finishSpeaking(*m_hub, session.id);
    stopRecordingHUD();
    recording.modifyRecordingDeliveryContextTasks([&](HubRecordingState::TaskMap& tasks) {
        if (auto it = tasks.find(session.id); it != tasks.end()) {
            it->cancel();
            tasks.erase(it);
        }
    });

    QCoro::Task<std::optional<QString>> stopping = stopRecorderForProcessing();
    const std::optional<QString> file = co_await std::move(stopping);
    if (!self || !m_hub)
        co_return;
    // No pipeline takes the recording's upload and admission over yet: they end with it.
    recording.removeRecordingTasks(session.id);
    HubLivePreview::processingEnded(*m_hub, session.id);
    if (recording.session() && recording.session()->id == session.id)
        recording.setSession(std::nullopt);
    if (file) {
        const bool taken = m_dependencies.takeRecordedFile && m_dependencies.takeRecordedFile(*file, session);
        if (!taken)
            LeftoverRecording::remove(localRecordingPath(*file));
        qCInfo(lcRecordingControl).noquote() << "recording" << session.id.toString(QUuid::WithoutBraces)
                                             << (taken ? "handed on" : "discarded: nobody takes it");
    }
    statusHUD().hide(StatusHUDController::DismissReason::manual);
    setStatusMessage(m_hub->readyStatusMessage());
    finishTrackedVoiceProcessingBusy(taskID);
}

void RecordingControlService::cancelVoiceProcessing()
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    if (!recording.isBusy())
        return;
    if (m_dependencies.connectorWriteInFlight) {
        if (const std::optional<QString> destination = m_dependencies.connectorWriteInFlight()) {
            setStatusMessage(recording_texts::requestSentConfirming(language()));
            statusHUD().showToast(recording_texts::requestSentToast(language(), *destination), 1.15);
            return;
        }
    }
    const std::optional<QUuid> taskID = recording.voiceProcessingTaskID();
    if (taskID && recording.voiceProcessingTask())
        reportToOnboardingDemo([&](OnboardingVozudiRidiLifecycle& demo) { demo.processingCancelled(*taskID); });
    m_cancellations.cancel(taskID, VoiceProcessingCancellationSource::user);
    m_hub->invalidateActiveVoiceTranslationLearningRequest();
    if (const std::optional<RecordingSession>& pending = recording.pendingVoiceDeliverySession())
        cancelResultTimeWritebackIfNeeded(pending->id, pending->writebackGeneration);
    if (recording.voiceProcessingTask())
        recording.voiceProcessingTask()->cancel();
    cancelHUDProcessingCancellationScopeIfNeeded();
    statusHUD().hide(StatusHUDController::DismissReason::manual);
    presentInputCancelledHUD(taskID ? std::optional(QStringLiteral("voice-input-cancelled:")
                                          + taskID->toString(QUuid::WithoutBraces).toLower())
                                    : std::nullopt);
}

void RecordingControlService::cancelVoiceProcessing(
    const std::optional<QUuid>& taskID, VoiceProcessingCancellationSource source)
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    m_cancellations.cancel(taskID, source);
    if (taskID && recording.voiceProcessingTaskID() == taskID && recording.voiceProcessingTask())
        recording.voiceProcessingTask()->cancel();
}

void RecordingControlService::presentProcessingHUD(
    const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID)
{
    using interface_language::localized;
    const InterfaceLanguage lang = language();
    enum class Row { reply, translate, smartProcessing, workflow, polish, write };
    Row row = Row::polish;
    if (const std::optional<ExpressionAgent> agent = m_hub->expressionAgent(agentID)) {
        switch (agent->mode) {
        case ExpressionAgentMode::reply: row = Row::reply; break;
        case ExpressionAgentMode::translate:
            row = built_in_expression_agent_kind::fromAgentID(agent->id) == BuiltInExpressionAgentKind::smartTranslate
                ? Row::smartProcessing
                : Row::translate;
            break;
        case ExpressionAgentMode::smartProcessing: row = Row::smartProcessing; break;
        case ExpressionAgentMode::write: row = Row::write; break;
        case ExpressionAgentMode::workflow: row = Row::workflow; break;
        case ExpressionAgentMode::polish: row = Row::polish; break;
        }
    } else {
        switch (operation.kind()) {
        case VoiceCaptureOperation::Kind::aiSmartReply: row = Row::reply; break;
        case VoiceCaptureOperation::Kind::aiTranslation: row = Row::translate; break;
        case VoiceCaptureOperation::Kind::voiceWorkflow: row = Row::workflow; break;
        case VoiceCaptureOperation::Kind::aiVoiceInput: row = Row::polish; break;
        }
    }
    const QString processing = localized(lang, QStringLiteral("处理中"), QStringLiteral("Processing"));
    QString title = processing;
    QString detail;
    switch (row) {
    case Row::reply:
        detail = localized(lang, QStringLiteral("Venkal 正在生成回复。"), QStringLiteral("Venkal is drafting a reply."));
        break;
    case Row::translate:
        title = localized(lang, QStringLiteral("翻译中"), QStringLiteral("Translating"));
        detail = localized(lang, QStringLiteral("Venkal 正在翻译内容。"), QStringLiteral("Venkal is translating the text."));
        break;
    case Row::smartProcessing:
        detail = localized(lang, QStringLiteral("Venkal 正在处理当前内容。"),
            QStringLiteral("Venkal is processing the current content."));
        break;
    case Row::write:
        detail = localized(lang, QStringLiteral("Venkal 正在整理你的内容。"),
            QStringLiteral("Venkal is turning your notes into polished text."));
        break;
    case Row::workflow:
        // The voice-workflow stage texts belong to the workflows; until they exist the
        // ordinary processing text stands in.
        detail = localized(lang, QStringLiteral("Venkal 正在处理当前内容。"),
            QStringLiteral("Venkal is processing the current content."));
        break;
    case Row::polish:
        detail = localized(lang, QStringLiteral("Venkal 正在润色你的表达。"),
            QStringLiteral("Venkal is polishing your wording."));
        break;
    }
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::polishing;
    presentation.title = title;
    presentation.detail = detail;
    presentation.progressStartedAt = m_clock->now();
    QPointer<RecordingControlService> self(this);
    presentation.onCancel = [self] {
        QMetaObject::invokeMethod(self, [self] {
            if (self)
                self->cancelVoiceProcessing();
        }, Qt::QueuedConnection);
    };
    presentation.entrance = StatusHUDController::Entrance::animated;
    statusHUD().show(std::move(presentation), std::nullopt, true);
}

} // namespace venkal
