#pragma once

#include "app/analytics/analytics_service.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QList>
#include <QString>

namespace venkal::voice_workflow_route_analytics {

// The bucket of a score or margin: "0_0.5" up to 0.5 (and for nothing positive), then
// "0.5_0.7", "0.7_0.8", "0.8_0.9", and "0.9_1.0" from 0.9 (also above 1).
QString scoreBucket(double value);
// The seven parameters of "voice_workflow_route_decided" for one plan step.
AnalyticsParameters routeDecidedParameters(const VoiceWorkflowPlanStep& step);
// Ascending by index; equal indexes keep their plan order.
QList<VoiceWorkflowPlanStep> inRouteOrder(QList<VoiceWorkflowPlanStep> steps);

} // namespace venkal::voice_workflow_route_analytics
