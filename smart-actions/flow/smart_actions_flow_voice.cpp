// A spoken instruction from the panel: its start and stop as an ordinary admitted recording,
// and the draft's phases around it.

#include "smart-actions/flow/smart_actions_flow.h"

#include "app/actions/content_action_create_request.h"
#include "app/analytics/analytics_service.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/localization/venkal_copy.h"
#include "app/recording/recording_session.h"
#include "dictation/polish/response/processed_captured_audio_result.h"
#include "dictation/routes/voice_route_error.h"
#include "app/localization/text_characters.h"
#include "app/shell/runtime_status_model.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_control_service.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "insertion/focus/interaction_anchor_snapshot.h"
#include "smart-actions/panel/smart_processing_hud_phase.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"

#include <utility>

namespace venkal {

namespace draft_ops = smart_actions_draft;

void SmartActionsFlow::resetSmartProcessingVoiceCommandRecordingState(bool presentDraftHUD)
{
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || !draft->isInVoiceInstructionFlow())
        return;
    draft->isRecordingCommand = false;
    draft_ops::setPhase(*draft, SmartProcessingHUDPhase());
    draft->isResolvingSelection = false;
    draft->warningMessage.reset();
    m_hub->panels().setSmartTranslateDraft(draft);
    if (presentDraftHUD)
        presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

void SmartActionsFlow::updateSmartProcessingVoiceCommandHUDPhase(const SmartProcessingHUDPhase& phase, const QUuid& agentID)
{
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID || !draft->isInVoiceInstructionFlow())
        return;
    draft->isRecordingCommand = phase.kind() == SmartProcessingHUDPhase::Case::listeningCommand;
    draft_ops::setPhase(*draft, phase);
    draft->warningMessage.reset();
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

QCoro::Task<void> SmartActionsFlow::startSmartProcessingVoiceCommand(ExpressionAgent agent)
{
    QPointer<SmartActionsFlow> self(this);
    if (!m_hub || !m_dependencies.recordingControl)
        co_return;
    cancelSelectionTask();
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agent.id)
        co_return;
    if (m_dependencies.panel) {
        m_hub->statusHUD().setPlacementContext(m_dependencies.panel->placementContext());
        m_hub->voiceInsertFallbackHUD().setPlacementContext(m_dependencies.panel->placementContext());
    }
    const InterfaceLanguage lang = language();
    const QString trimmed = draft->sourceText.trimmed();
    const auto refuse = [&](const QString& message) {
        setStatusMessage(message);
        draft->warningMessage = message;
        m_hub->panels().setSmartTranslateDraft(draft);
        presentSmartTranslateDraftHUD(true, std::nullopt, message);
    };
    if (trimmed.isEmpty()) {
        refuse(smart_actions_texts::missingVoiceContent(lang));
        co_return;
    }
    if (TextCharacters::count(trimmed) > 50000) {
        refuse(smart_actions_texts::voiceInstructionLimit(lang));
        co_return;
    }
    // A press while any recording runs ends that recording and processes it.
    if (m_hub->isRecording()) {
        m_dependencies.recordingControl->startVoiceProcessingTask(m_clock->now(), m_clock->uptime());
        updateSmartProcessingVoiceCommandHUDPhase(SmartProcessingHUDPhase::Case::processingCommand, agent.id);
        co_return;
    }
    draft_ops::setAction(*draft, SmartProcessingAction::voiceCommand);
    draft->isRecordingCommand = false;
    draft_ops::setPhase(*draft, SmartProcessingHUDPhase::Case::processingCommand);
    draft->isResolvingSelection = false;
    draft->warningMessage.reset();
    m_hub->panels().setSmartTranslateDraft(draft);
    setStatusMessage(smart_actions_texts::preparingMicrophone(lang));
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);

    m_startingVoiceInstruction = true;
    m_voiceInstructionStartEscaped = false;
    QCoro::Task<void> starting = m_dependencies.recordingControl->startAdmittedRecording(
        VoiceCaptureOperation::voiceWorkflow(), agent.id, std::nullopt, std::nullopt, VoiceCaptureInvocation::other);
    co_await std::move(starting);
    if (!self || !m_hub)
        co_return;
    m_startingVoiceInstruction = false;
    const std::optional<SmartTranslateDraftState>& after = m_hub->panels().smartTranslateDraft();
    if (!after) {
        cancelSmartProcessingVoiceCommandRecordingIfStarted(agent.id);
        co_return;
    }
    // An Escape pressed before the start reached the recorder ends the recording it began.
    if (std::exchange(m_voiceInstructionStartEscaped, false) && m_hub->isRecording()) {
        cancelSmartProcessingVoiceCommandRecordingIfStarted(agent.id);
        co_return;
    }
    if (after->agentID == agent.id && after->isInVoiceInstructionFlow()) {
        if (!m_hub->isRecording()) {
            // A start that could not record: the panel comes back with its draft, and says why
            // in it. Presenting the panel takes the failure's own HUD away a moment after it
            // showed, so without this the press answered nothing.
            const QString failure = m_hub->runtimeStatus().statusMessage();
            resetSmartProcessingVoiceCommandRecordingState(false);
            std::optional<SmartTranslateDraftState> kept = m_hub->panels().smartTranslateDraft();
            if (kept && failure != smart_actions_texts::preparingMicrophone(lang)) {
                kept->warningMessage = failure;
                m_hub->panels().setSmartTranslateDraft(kept);
                presentSmartTranslateDraftHUD(true, std::nullopt, failure);
            } else {
                presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
            }
        } else
            updateSmartProcessingVoiceCommandHUDPhase(SmartProcessingHUDPhase::Case::listeningCommand, agent.id);
        co_return;
    }
    cancelSmartProcessingVoiceCommandRecordingIfStarted(agent.id);
}

bool SmartActionsFlow::cancelVoiceInstructionRecordingViaEscape(const SmartTranslateDraftState& draft)
{
    // The Escape that ends the spoken instruction's recording is for that recording alone: the
    // content the instruction was about stays on the panel, which a second Escape closes.
    if (!m_hub || !draft.isInVoiceInstructionFlow() || !m_dependencies.recordingControl)
        return false;
    if (m_startingVoiceInstruction) {
        // A start under way ends here; one still being admitted ends once it has begun.
        m_voiceInstructionStartEscaped = true;
        m_dependencies.recordingControl->cancelRecording();
        return true;
    }
    const std::optional<RecordingSession>& session = m_hub->recording().session();
    if (!m_hub->isRecording() || !session || session->agentID != draft.agentID || !session->operation.isVoiceWorkflow())
        return false;
    // The cancelled recording brings the panel back (`presentVoiceInstructionCancelled`).
    return m_dependencies.recordingControl->cancelActiveVoiceOperationViaEscape(QStringLiteral("event_monitor"));
}

void SmartActionsFlow::presentVoiceInstructionCancelled(const QUuid& agentID)
{
    // The cancellation's notice takes the panel's place: the panel comes back and says it.
    if (!m_hub)
        return;
    std::optional<SmartTranslateDraftState> kept = m_hub->panels().smartTranslateDraft();
    if (!kept || kept->agentID != agentID || !kept->isInVoiceInstructionFlow())
        return;
    const QString cancelled = m_hub->runtimeStatus().statusMessage();
    resetSmartProcessingVoiceCommandRecordingState(false);
    kept = m_hub->panels().smartTranslateDraft();
    if (!kept)
        return;
    kept->warningMessage = cancelled;
    m_hub->panels().setSmartTranslateDraft(kept);
    presentSmartTranslateDraftHUD(true, std::nullopt, cancelled);
}

void SmartActionsFlow::keepVoiceInstructionFailure(const QString& message)
{
    // The failure's own HUD has the panel's place now; the draft, shown again, says it too.
    std::optional<SmartTranslateDraftState> draft = m_hub ? m_hub->panels().smartTranslateDraft() : std::nullopt;
    if (!draft || draft->isInVoiceInstructionFlow())
        return;
    draft->warningMessage = message;
    m_hub->panels().setSmartTranslateDraft(draft);
}

bool SmartActionsFlow::isVoiceInstructionSession(const RecordingSession& session) const
{
    if (!m_hub || !session.operation.isVoiceWorkflow() || !session.agentID)
        return false;
    // A kept instruction sent again carries what it was about: its panel is long closed, and
    // without this it would reach the voice command planner as a command of its own.
    if (session.voiceInstruction && !session.voiceInstruction->castsTheContent)
        return true;
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    return draft && draft->agentID == *session.agentID && draft->isInVoiceInstructionFlow();
}

std::optional<VoiceInstructionContent> SmartActionsFlow::voiceInstructionContent(const RecordingSession& session) const
{
    if (!m_hub || !session.agentID)
        return std::nullopt;
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != *session.agentID || !draft->isInVoiceInstructionFlow())
        return std::nullopt;
    VoiceInstructionContent content;
    content.sourceText = draft->sourceText.trimmed();
    content.sourceKind = draft->sourceKind;
    content.sourceSnapshotID = draft->sourceSnapshotID;
    content.castsTheContent = draft->selectedActionID == QLatin1String(smart_actions_cast_action_id);
    return content;
}

void SmartActionsFlow::presentVoiceInstructionProcessing(const QUuid& agentID)
{
    std::optional<SmartTranslateDraftState> draft = m_hub ? m_hub->panels().smartTranslateDraft() : std::nullopt;
    if (!draft || draft->agentID != agentID || !draft->isInVoiceInstructionFlow())
        return;
    draft_ops::setPhase(*draft, SmartProcessingHUDPhase::Case::transcribingCommand);
    draft->warningMessage.reset();
    m_hub->panels().setSmartTranslateDraft(draft);
    presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
}

QString SmartActionsFlow::voiceInstructionLengthMessage(InterfaceLanguage language)
{
    return VenkalCopy(language).text(QStringLiteral("语音指令最多为 1500 个字符，请缩短后重试。"),
        QStringLiteral("Voice instructions are limited to 1,500 characters. Shorten the instruction and try again."));
}

void SmartActionsFlow::finishVoiceInstruction()
{
    if (!m_hub)
        return;
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    if (draft && draft->selectedActionID == QLatin1String(smart_actions_cast_action_id))
        return;
    dismissSmartTranslateDraft(m_hub->panels().pendingContentActionReview().has_value());
}

QCoro::Task<std::optional<VoiceRouteError>> SmartActionsFlow::processVoiceInstructionRecording(RecordingSession session,
    QDateTime pipelineStartedAt, double recordingDuration, std::optional<AudioProcessingDuration> audioProcessingDuration,
    VoiceInstructionTranscriber transcribe)
{
    QPointer<SmartActionsFlow> self(this);
    if (!m_hub)
        co_return VoiceRouteError::voiceWorkflowNoCandidates();
    // 1. The assistant and its open draft.
    // A kept instruction sent again brings its content along; its panel may be closed, or show
    // other content, which it leaves as it is.
    const std::optional<ExpressionAgent> agent = session.agentID ? m_hub->expressionAgent(session.agentID) : std::nullopt;
    std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    const std::optional<VoiceInstructionContent>& kept = session.voiceInstruction;
    const bool onThePanel = agent && draft && draft->agentID == agent->id && (!kept || draft->isInVoiceInstructionFlow());
    if (!agent || (!onThePanel && (!kept || kept->castsTheContent)))
        co_return VoiceRouteError::voiceWorkflowNoCandidates();
    // 2. The panel shows the transcription.
    if (onThePanel) {
        draft->isRecordingCommand = false;
        draft_ops::setPhase(*draft, SmartProcessingHUDPhase::Case::transcribingCommand);
        m_hub->panels().setSmartTranslateDraft(draft);
        presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
        if (m_dependencies.showTranscribingProgress)
            m_dependencies.showTranscribingProgress(agent->id);
    }

    // 3. Transcribed as plain AI voice input of no assistant: the instruction itself.
    RecordingSession derived = session;
    derived.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
    derived.agentID.reset();
    derived.dictationMode.reset();
    if (!transcribe)
        co_return VoiceRouteError::voiceWorkflowNoCandidates();
    QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> transcribing = transcribe(std::move(derived));
    Result<ProcessedCapturedAudioResult, VoiceRouteError> transcribed = co_await std::move(transcribing);
    if (!self || !m_hub)
        co_return VoiceRouteError::cancelled();
    if (!transcribed)
        co_return transcribed.error();
    // 4. The instruction.
    const QString instruction = transcribed->output.trimmed();
    if (instruction.isEmpty())
        co_return VoiceRouteError::emptyOutput();
    const InterfaceLanguage lang = language();
    draft = m_hub->panels().smartTranslateDraft();
    if (!onThePanel || (draft && draft->agentID != agent->id))
        draft.reset();
    // 5. Too long: the panel stays with the warning; nothing is sent.
    if (TextCharacters::count(instruction) > voiceInstructionCharacterLimit) {
        const QString message = voiceInstructionLengthMessage(lang);
        if (draft) {
            draft->isRecordingCommand = false;
            draft_ops::setPhase(*draft, SmartProcessingHUDPhase());
            draft->warningMessage = message;
            m_hub->panels().setSmartTranslateDraft(draft);
        }
        setStatusMessage(message);
        presentSmartTranslateDraftHUD(true, std::nullopt, message);
        co_return std::nullopt;
    }
    // 6. The cast: the instruction plans the draft's content as a cast.
    if (draft && draft->selectedActionID == QLatin1String(smart_actions_cast_action_id)) {
        draft->isRecordingCommand = false;
        draft_ops::setPhase(*draft, SmartProcessingHUDPhase());
        draft->castInstruction = instruction;
        m_hub->panels().setSmartTranslateDraft(draft);
        if (ContentActionHubService* contentActions = m_hub->services().contentActions.get()) {
            QCoro::Task<void> casting = contentActions->submitCast(agent->id, instruction);
            co_await std::move(casting);
        }
        co_return std::nullopt;
    }
    // 7. A content action planned for the panel's content.
    m_hub->recording().setLastTranscript(instruction);
    m_hub->recording().setLastCorrectedTranscript(instruction);
    const QString source = kept ? kept->sourceText.trimmed() : draft ? draft->sourceText.trimmed() : QString();
    const ContentActionSourceKind sourceKind
        = kept ? kept->sourceKind : draft ? draft->sourceKind : ContentActionSourceKind::manualText;
    const QUuid snapshotID = kept ? kept->sourceSnapshotID : draft ? draft->sourceSnapshotID : QUuid();
    m_hub->analytics().logEvent(QStringLiteral("content_action_invoked"),
        AnalyticsParameters {
            { QStringLiteral("action_kind"), AnalyticsValue(QStringLiteral("voice_instruction")) },
            { QStringLiteral("action_origin"), AnalyticsValue(QStringLiteral("built_in")) },
            { QStringLiteral("source_kind"), AnalyticsValue(smartActionsSourceKindName(sourceKind)) },
            { QStringLiteral("input_length"), AnalyticsValue(qint64(TextCharacters::count(source))) },
        });
    bool dealtWith = false;
    if (ContentActionHubService* contentActions = m_hub->services().contentActions.get()) {
        auto request = std::make_shared<ContentActionVoiceInstructionRequest>();
        request->agent = *agent;
        request->instruction = instruction;
        request->sourceText = source;
        request->sourceSnapshotID = snapshotID;
        request->sourceKind = sourceKind;
        request->runID = session.id;
        if (session.interactionAnchor) {
            request->appContext.appName = session.interactionAnchor->appName;
            request->appContext.appBundleIdentifier = session.interactionAnchor->appBundleIdentifier;
            request->appContext.windowTitle = session.interactionAnchor->windowTitle;
        }
        request->savingsStartedAt = session.startedAt;
        QCoro::Task<bool> planning = contentActions->planVoiceInstruction(std::move(request));
        dealtWith = co_await std::move(planning);
        if (!self || !m_hub)
            co_return std::nullopt;
    }
    if (dealtWith) {
        if (draft)
            finishVoiceInstruction();
        co_return std::nullopt;
    }
    // 8. Nothing to write: the instruction answered as text in the panel.
    VoiceCommandTextAnswer answer;
    answer.agent = *agent;
    answer.sourceText = source;
    answer.command = instruction;
    answer.startedAt = pipelineStartedAt;
    answer.recordingDuration = recordingDuration;
    answer.audioProcessingDuration = audioProcessingDuration;
    answer.completionID = session.id;
    answer.accountingScope = session.homeWorkflowActivityScope;
    QCoro::Task<std::optional<VoiceRouteError>> answering = runSmartProcessingVoiceCommandFallback(std::move(answer));
    co_return co_await std::move(answering);
}

} // namespace venkal
