#include "voice-workflows/runs/voice_workflow_runs_hub_part.h"

#include "platform/system/files/user_defaults.h"

namespace venkal {

VoiceWorkflowRunsHubPart::VoiceWorkflowRunsHubPart(std::shared_ptr<UserDefaults> defaults)
    : m_runStore(std::move(defaults))
{
}

void VoiceWorkflowRunsHubPart::reconcileInterruptedRuns(const QDateTime& now, const QString& beforeWriteErrorCode,
    const QString& partialResultErrorCode, const QString& afterRequestErrorCode)
{
    m_runStore.reconcileInterruptedRuns(now, beforeWriteErrorCode, partialResultErrorCode, afterRequestErrorCode);
}

} // namespace venkal
