#pragma once

#include "voice-workflows/clarification/voice_workflow_field_clarification_flow.h"
#include "voice-workflows/clarification/voice_workflow_plan_attention.h"
#include "voice-workflows/clarification/voice_workflow_status_panel_questions.h"

#include <memory>

namespace venkal {

// The questions of a run made once and joined: the field questions, the plans that need
// attention, and the status panel's plan confirmation and destination chooser, each handing on
// to the others. The program fills the two hosts' outside services (the bundle, the backend's
// resolution and cancel notice, the cancels, the session-less dispatch); the links between the
// three are made here.
class VoiceWorkflowClarificationFlows final {
public:
    VoiceWorkflowClarificationFlows(VoiceWorkflowFieldClarificationFlowHost fieldHost, VoiceWorkflowStatusPanelQuestionsHost statusHost);
    ~VoiceWorkflowClarificationFlows();

    VoiceWorkflowFieldClarificationFlow& fields() { return *m_fields; }
    VoiceWorkflowPlanAttention& attention() { return *m_attention; }
    VoiceWorkflowStatusPanelQuestions& statusPanel() { return *m_statusPanel; }

private:
    std::unique_ptr<VoiceWorkflowFieldClarificationFlow> m_fields;
    std::unique_ptr<VoiceWorkflowPlanAttention> m_attention;
    std::unique_ptr<VoiceWorkflowStatusPanelQuestions> m_statusPanel;
};

} // namespace venkal
