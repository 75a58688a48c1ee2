#include "voice-workflows/dispatch/voice_workflow_step_route.h"

#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

namespace venkal {

VoiceWorkflowStepRoute voiceWorkflowStepRoute(const VoiceWorkflowPlanStep& step, const VoiceWorkflowCandidate& candidate,
    const QList<VoiceWorkflowConnectorConfig>& connectors, bool bindsDestination)
{
    const std::optional<QString> boundServer
        = bindsDestination && step.destinationBinding ? step.destinationBinding->serverID : std::nullopt;
    VoiceWorkflowStepRoute route;
    route.connector = boundServer ? VoiceWorkflowConnectorMatch::exactConnector(*boundServer, connectors)
                                  : VoiceWorkflowConnectorMatch::preferredConnector(candidate, connectors);
    // Named as the step rows and the destination chooser name it, whichever connector the
    // binding picked: the user sees one name for the destination from the plan to the write.
    route.destinationName = voiceWorkflowDestinationName(candidate, connectors);
    return route;
}

} // namespace venkal
