#pragma once

#include "app/localization/interface_language.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

class VoiceWorkflowExecutionCoordinator;
class VoiceWorkflowFieldClarificationFlow;

struct VoiceWorkflowPlanAttentionHost {
    VoiceWorkflowExecutionCoordinator* coordinator = nullptr;
    VoiceWorkflowFieldClarificationFlow* fieldClarifications = nullptr;
    // The destination chooser of the parked selection: its key monitor and its panel. Without it
    // the selection stays parked for the restore.
    std::function<void()> installSelectionHotkeys;
    std::function<void()> renderCandidateSelection;
};

// The steps of a plan that still cannot run after a confirmation, a retry or a chosen
// destination: asked about (one focused field, or the first ambiguous destination), or shown in
// the needs-attention panel, which records the run's outcome and ends the interaction. GUI thread.
class VoiceWorkflowPlanAttention final : public QObject {
    Q_OBJECT
public:
    explicit VoiceWorkflowPlanAttention(VoiceWorkflowPlanAttentionHost host, QObject* parent = nullptr);
    ~VoiceWorkflowPlanAttention() override;

    void presentVoiceWorkflowRemainingAttention(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const QList<VoiceWorkflowPlanStep>& attentionSteps, const QDateTime& startedAt, const std::optional<QUuid>& agentID);
    void presentVoiceWorkflowPlanNeedsAttention(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const QList<VoiceWorkflowPlanStep>& blockingSteps, const QDateTime& startedAt, const std::optional<QUuid>& agentID,
        int completedStepCount, bool recordsFailure);

    // "Needs attention" or "Partly completed", and the detail under it.
    static QString title(int completedStepCount, InterfaceLanguage language);
    static QString detail(const VoiceWorkflowPlanResponse& response, const QList<VoiceWorkflowPlanStep>& blockingSteps,
        int completedStepCount, InterfaceLanguage language);

private:
    VoiceWorkflowPlanAttentionHost m_host;
};

} // namespace venkal
