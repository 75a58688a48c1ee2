#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_submission_gate.h"

namespace venkal {

bool VoiceWorkflowClarificationHUDSubmissionGate::accept(const QString& lifecycle)
{
    if (lifecycleID == lifecycle) {
        if (hasSubmitted)
            return false;
        hasSubmitted = true;
        return true;
    }
    lifecycleID = lifecycle;
    hasSubmitted = true;
    return true;
}

void VoiceWorkflowClarificationHUDSubmissionGate::reopen(const QString& lifecycle)
{
    if (lifecycleID == lifecycle)
        hasSubmitted = false;
}

} // namespace venkal
