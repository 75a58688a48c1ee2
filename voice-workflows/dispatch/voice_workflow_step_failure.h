#pragma once

#include "app/errors/caught_error.h"
#include "voice-workflows/session/voice_workflow_failure_policies.h"

#include <QString>

namespace venkal {

// The recovery a failed step turns into and whether Retry is offered. `bindsDestination` is a
// run planned against a frozen catalog: its locked routes cannot be retried once the plan or
// the catalog moved on.
VoiceWorkflowExecutionFailureDisposition voiceWorkflowStepFailureDisposition(const CaughtError& error, bool bindsDestination);

// A step failure once some steps of the run are written: the user is told how many are done,
// and the retry writes only the rest. An unknown outcome stays what it is (it may itself be a
// written step), and a failure before any written step is passed on bare. `completedSteps` is
// the larger of the failing step's position and the run's written steps.
CaughtError voiceWorkflowPartialFailure(const CaughtError& error, int completedSteps, int totalSteps,
    const QString& underlyingMessage, bool bindsDestination);

} // namespace venkal
