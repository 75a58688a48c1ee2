#pragma once

#include "app/workflows/voice_workflow_connector_config.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

struct VoiceWorkflowCandidate;
struct VoiceWorkflowPlanStep;

// Where one plan step is written: a step bound to its destination names its connector exactly,
// any other goes to the connector its candidate prefers. The destination's name is the one the
// plan's step rows show: the preferred connector's effective name, else the candidate's server
// name, else its display name.
struct VoiceWorkflowStepRoute {
    std::optional<VoiceWorkflowConnectorConfig> connector;
    QString destinationName;
};

VoiceWorkflowStepRoute voiceWorkflowStepRoute(const VoiceWorkflowPlanStep& step, const VoiceWorkflowCandidate& candidate,
    const QList<VoiceWorkflowConnectorConfig>& connectors, bool bindsDestination);

} // namespace venkal
