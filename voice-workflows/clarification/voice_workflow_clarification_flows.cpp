#include "voice-workflows/clarification/voice_workflow_clarification_flows.h"

namespace venkal {

VoiceWorkflowClarificationFlows::VoiceWorkflowClarificationFlows(
    VoiceWorkflowFieldClarificationFlowHost fieldHost, VoiceWorkflowStatusPanelQuestionsHost statusHost)
{
    // The links reach the others through this object, which outlives all three.
    fieldHost.presentPlanNeedsAttention = [this](const QUuid& runID, const VoiceWorkflowPlanResponse& response,
                                              const QList<VoiceWorkflowPlanStep>& blocking, const QDateTime& startedAt,
                                              const std::optional<QUuid>& agentID, int completed, bool recordsFailure) {
        m_attention->presentVoiceWorkflowPlanNeedsAttention(runID, response, blocking, startedAt, agentID, completed, recordsFailure);
    };
    fieldHost.presentPlanConfirmation = [this](const QUuid& runID, const VoiceWorkflowPlanResponse& response,
                                            const QList<VoiceWorkflowPlanStep>& steps,
                                            const QList<VoiceWorkflowPlanStep>& attentionSteps, const QDateTime& startedAt,
                                            const std::optional<QUuid>& agentID) {
        m_statusPanel->presentVoiceWorkflowPlanConfirmation(runID, response, steps, attentionSteps, startedAt, agentID);
    };
    fieldHost.presentCandidateSelection = [this](const QUuid& runID, const VoiceWorkflowClassificationResponse& response,
                                              const QList<VoiceWorkflowCandidate>& candidates, const QDateTime& startedAt,
                                              const std::optional<QUuid>& agentID, const VoiceWorkflowPlanResponse& plan,
                                              const QString& stepID) {
        m_statusPanel->presentVoiceWorkflowCandidateSelection(runID, response, candidates, startedAt, agentID, plan, stepID);
    };
    VoiceWorkflowExecutionCoordinator* coordinator = fieldHost.coordinator;
    m_fields = std::make_unique<VoiceWorkflowFieldClarificationFlow>(std::move(fieldHost));
    VoiceWorkflowPlanAttentionHost attentionHost;
    attentionHost.coordinator = coordinator;
    attentionHost.fieldClarifications = m_fields.get();
    attentionHost.installSelectionHotkeys = [this] { m_statusPanel->installVoiceWorkflowSelectionHotkeys(); };
    attentionHost.renderCandidateSelection = [this] { m_statusPanel->renderVoiceWorkflowCandidateSelectionHUD(); };
    m_attention = std::make_unique<VoiceWorkflowPlanAttention>(std::move(attentionHost));
    statusHost.coordinator = coordinator;
    statusHost.attention = m_attention.get();
    m_statusPanel = std::make_unique<VoiceWorkflowStatusPanelQuestions>(std::move(statusHost));
}

VoiceWorkflowClarificationFlows::~VoiceWorkflowClarificationFlows() = default;

} // namespace venkal
