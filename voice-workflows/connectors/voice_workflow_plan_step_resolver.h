#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QList>

namespace venkal {

class MCPIntentPreferenceStore;

// Steps that may be dispatched now, and all the others, each in input order.
struct VoiceWorkflowPlanResolvedSteps {
    QList<VoiceWorkflowPlanStep> readySteps;
    QList<VoiceWorkflowPlanStep> attentionSteps;

    bool operator==(const VoiceWorkflowPlanResolvedSteps&) const = default;
};

// Sorts plan steps into ready and needing attention. A step whose only doubt is which of
// several destinations to use takes the destination remembered for its intent category and
// kind. A bound step goes only to the enabled connector with its binding's exact id, and with
// a locked binding required an unbound step goes nowhere. Reads the preferences, writes nothing.
class VoiceWorkflowPlanStepResolver {
public:
    VoiceWorkflowPlanStepResolver() = delete;

    static VoiceWorkflowPlanResolvedSteps resolve(const QList<VoiceWorkflowPlanStep>& steps,
        const QList<VoiceWorkflowConnectorConfig>& connectors, const MCPIntentPreferenceStore* preferenceStore,
        bool requiresLockedDestinationBinding);

private:
    static bool connectorIsAvailable(const VoiceWorkflowPlanStep& step, const VoiceWorkflowCandidate& candidate,
        const QList<VoiceWorkflowConnectorConfig>& connectors, bool requiresLockedDestinationBinding);
};

} // namespace venkal
