// The account changed: nothing of the old account's workflow may finish under the new one, and
// no run stays open in the ledger. A write request that was out ends as unknown, never as failed:
// nobody can tell whether the connector created the item. Nothing is shown.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/hub/hub_panel_state.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/runs/voice_workflow_run_entry.h"

namespace venkal {

void VoiceWorkflowExecutionCoordinator::invalidatePendingVoiceWorkflowForSessionChange()
{
    HubPanelState& panels = *m_host.panels;
    // The status HUD is the workflow's only while one of its runs or questions is open: any other
    // time it shows someone else's work, such as the recording the first guest's session was made
    // for, which goes on under that session.
    const bool showsWorkflow = panels.pendingVoiceWorkflowExecutionSession() || panels.pendingVoiceWorkflowPlanConfirmation()
        || panels.pendingVoiceWorkflowFieldClarification() || panels.pendingVoiceWorkflowSelection()
        || panels.pendingVoiceWorkflowPlanRetry() || !panels.voiceWorkflowWritePhase().isIdle();
    // Its run stays open here and is closed by the reconciliation, unless a request was out.
    panels.setPendingVoiceWorkflowExecutionSession(nullptr);
    const QString reason = QStringLiteral("session_changed");
    if (panels.pendingVoiceWorkflowPlanConfirmation())
        cancelVoiceWorkflowPlanConfirmation(std::nullopt, reason, false);
    if (panels.pendingVoiceWorkflowFieldClarification())
        cancelVoiceWorkflowFieldClarification(std::nullopt, std::nullopt, reason, false);
    if (panels.pendingVoiceWorkflowSelection())
        cancelVoiceWorkflowCandidateSelection(std::nullopt, reason, false);
    if (panels.pendingVoiceWorkflowPlanRetry())
        closePendingVoiceWorkflowPlanRetry(std::nullopt);

    if (const std::optional<QUuid> runID = panels.voiceWorkflowWritePhase().runID()) {
        const std::optional<VoiceWorkflowRunEntry> open = m_host.runStore->entry(*runID);
        if (open && !isTerminal(open->status)) {
            const QString code = QStringLiteral("session_changed_after_request");
            const int dispatched = m_host.runStore->dispatchedStepCount(*runID);
            const QDateTime at = now();
            VoiceWorkflowRunEntry entry = *open;
            entry.updatedAt = at;
            entry.status = VoiceWorkflowRunStatus::outcomeUnknown;
            entry.transcriptPreview.reset();
            entry.errorCode = code;
            entry.durationMilliseconds = voice_workflow_ledger_json::durationMilliseconds(open->createdAt, at);
            m_host.runStore->append(entry);
            if (dispatched < 1) {
                HomeWorkflowActivityProjectionTracker tracker = panels.homeWorkflowActivityProjectionTracker();
                tracker.finish(*runID);
                panels.setHomeWorkflowActivityProjectionTracker(std::move(tracker));
            } else {
                projectSuccessfulVoiceWorkflowOutcome(*runID, at, std::nullopt, dispatched);
            }
            trackWorkflowCompleted(QStringLiteral("outcome_unknown"), m_host.runStore->dispatchedStepCount(*runID),
                voice_workflow_ledger_json::durationMilliseconds(open->createdAt, now()), code);
        }
    }
    panels.setVoiceWorkflowWritePhase(VoiceWorkflowWritePhase::idle());
    if (showsWorkflow)
        m_host.statusHUD->hide(StatusHUDController::DismissReason::manual);
}

void VoiceWorkflowExecutionCoordinator::reconcileInterruptedVoiceWorkflowRunsForSessionChange()
{
    const QList<VoiceWorkflowRunEntry> closed = m_host.runStore->reconcileInterruptedRuns(now(),
        QStringLiteral("session_changed_before_write"), QStringLiteral("session_changed_with_partial_result"),
        QStringLiteral("session_changed_after_request"));
    for (const VoiceWorkflowRunEntry& entry : closed) {
        // A run closed here is not counted on the Home page, even when it wrote something.
        HomeWorkflowActivityProjectionTracker tracker = m_host.panels->homeWorkflowActivityProjectionTracker();
        tracker.finish(entry.id);
        m_host.panels->setHomeWorkflowActivityProjectionTracker(std::move(tracker));
        const QString status = entry.status == VoiceWorkflowRunStatus::outcomeUnknown ? QStringLiteral("outcome_unknown")
            : entry.status == VoiceWorkflowRunStatus::partiallyDispatched           ? QStringLiteral("partially_succeeded")
                                                                                     : QStringLiteral("canceled");
        trackWorkflowCompleted(status, m_host.runStore->dispatchedStepCount(entry.id), entry.durationMilliseconds, entry.errorCode);
    }
}

} // namespace venkal
