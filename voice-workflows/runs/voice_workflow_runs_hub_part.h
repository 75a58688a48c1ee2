#pragma once

#include "voice-workflows/runs/voice_workflow_run_store.h"

#include <memory>

namespace venkal {

class UserDefaults;

// The run ledgers' share of the voice-workflow hub service: the one run store of the process,
// over the standard defaults, and the start-up reconciliation that closes what an interruption
// left open (start-up step 13). The service forwards its `reconcileInterruptedRuns` here.
class VoiceWorkflowRunsHubPart {
public:
    explicit VoiceWorkflowRunsHubPart(std::shared_ptr<UserDefaults> defaults);

    VoiceWorkflowRunStore& runStore() { return m_runStore; }

    // Start-up passes "app_restarted_before_write", "app_restarted_with_partial_result" and
    // "app_restarted_after_request"; the changed runs are not reported at start-up.
    void reconcileInterruptedRuns(const QDateTime& now, const QString& beforeWriteErrorCode,
        const QString& partialResultErrorCode, const QString& afterRequestErrorCode);

private:
    VoiceWorkflowRunStore m_runStore;
};

} // namespace venkal
