// A spoken instruction from the panel: its start and stop as an ordinary admitted recording,
// and the draft's phases around it.

#include "smart-actions/flow/smart_actions_flow.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/recording/recording_session.h"
#include "content-actions/text_characters.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_control_service.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"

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
    if (after->agentID == agent.id && after->isInVoiceInstructionFlow()) {
        if (!m_hub->isRecording())
            resetSmartProcessingVoiceCommandRecordingState(true);
        else
            updateSmartProcessingVoiceCommandHUDPhase(SmartProcessingHUDPhase::Case::listeningCommand, agent.id);
        co_return;
    }
    cancelSmartProcessingVoiceCommandRecordingIfStarted(agent.id);
}

void SmartActionsFlow::voiceInstructionWorkMayHaveEnded()
{
    if (!m_hub || m_startingVoiceInstruction)
        return;
    const std::optional<SmartTranslateDraftState>& draft = m_hub->panels().smartTranslateDraft();
    if (!draft || !draft->isInVoiceInstructionFlow())
        return;
    // The instruction's own processing is not part of this build: once neither its recording
    // nor the processing of it runs, the panel is back to its actions.
    if (!m_hub->isRecording() && !m_hub->recording().voiceProcessingTask())
        resetSmartProcessingVoiceCommandRecordingState(true);
}

} // namespace venkal
