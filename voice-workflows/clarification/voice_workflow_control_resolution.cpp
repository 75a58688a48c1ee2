#include "voice-workflows/clarification/voice_workflow_field_clarification_flow.h"

#include "app/hub/hub_panel_state.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"

#include <QPointer>

namespace venkal {

bool VoiceWorkflowFieldClarificationFlow::startVoiceWorkflowControlResolutionIfNeeded(
    const VoiceWorkflowPendingFieldClarification& pending, VoiceWorkflowResolutionEventKind kind)
{
    const std::optional<VoiceWorkflowResolutionRequest> request = voice_workflow_pending::resolutionRequestOf(pending);
    const std::optional<VoiceWorkflowResolutionIdentity> identity = voice_workflow_pending::resolutionIdentityOf(pending);
    if (!request || !request->hasVersionedResolutionContext() || !identity)
        return false;
    if (const std::optional<VoiceWorkflowExecutionSession> session = m_host.coordinator->pendingSession();
        session && session->contentActionContext)
        return false;

    switch (kind) {
    case VoiceWorkflowResolutionEventKind::cancel:
        return startVoiceWorkflowBestEffortCancellation(pending, *request, *identity);
    case VoiceWorkflowResolutionEventKind::skipOptionalField:
        if (request->required || request->skipAction != QLatin1String("skip_optional_field"))
            return true;
        break;
    case VoiceWorkflowResolutionEventKind::removeOutcome:
        if (request->scope != QLatin1String("step") || request->skipAction != QLatin1String("remove_outcome")
            || !pending.response || pending.response->workflow.steps.size() <= 1)
            return true;
        break;
    case VoiceWorkflowResolutionEventKind::selectOption:
    case VoiceWorkflowResolutionEventKind::submitCustom:
        // Answers, not controls: they go through the answer's own path.
        return false;
    }

    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const QPointer<VoiceWorkflowFieldClarificationFlow> weak(this);
    const auto work = [weak, pending, identity = *identity, kind]() -> QCoro::Task<void> {
        if (!weak || !weak->m_host.performResolution)
            co_return;
        QCoro::Task<bool> sending = weak->m_host.performResolution(identity, std::nullopt, std::nullopt, kind, pending);
        const bool accepted = co_await std::move(sending);
        if (!weak || !accepted)
            co_return;
        co_await weak->m_host.coordinator->advanceVoiceWorkflowExecutionSession(pending.runID);
    };
    if (!host.startTrackedTask || !host.startTrackedTask(true, work)) {
        // Another task holds the application: the question stays and says why nothing happened.
        refuse(pending, voice_workflow_pending::stillProcessingText(language()));
        return true;
    }
    hidePanel();
    if (host.showProgress)
        host.showProgress(VoiceWorkflowHUDStage::planningWorkflow());
    return true;
}

bool VoiceWorkflowFieldClarificationFlow::startVoiceWorkflowBestEffortCancellation(const VoiceWorkflowPendingFieldClarification& pending,
    const VoiceWorkflowResolutionRequest& request, const VoiceWorkflowResolutionIdentity& identity)
{
    const std::optional<VoiceWorkflowExecutionSession> session = sessionOf(pending.runID);
    if (!session || session->contentActionContext || !session->quickCommandRequestContext)
        return false;
    VoiceWorkflowExecutionSession trial = *session;
    const std::optional<VoiceWorkflowResolutionEvent> event
        = trial.beginResolution(identity, std::nullopt, std::nullopt, VoiceWorkflowResolutionEventKind::cancel, now());
    if (!event)
        return false;

    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    CancellationNotice notice;
    notice.accountNamespace = host.accountNamespace ? host.accountNamespace() : std::nullopt;
    notice.sessionGeneration = host.panels->voiceWorkflowSessionGeneration();
    if (const std::optional<VoiceWorkflowResolutionReceipt> receipt = session->basePlanSnapshot.validatedResolutionReceipt())
        notice.receiptExpiry = QDateTime::fromSecsSinceEpoch(receipt->expiresAt);
    notice.agentID = session->agentID;
    notice.transcript = session->response.transcript;
    notice.requestContext = *session->quickCommandRequestContext;
    notice.event = *event;

    AnalyticsParameters answered;
    answered[QStringLiteral("clarification_kind")] = AnalyticsValue(request.kind);
    answered[QStringLiteral("field_code")] = AnalyticsValue(request.field);
    answered[QStringLiteral("answer_source")] = AnalyticsValue(QStringLiteral("cancel"));
    answered[QStringLiteral("status")] = AnalyticsValue(QStringLiteral("canceled"));
    answered[QStringLiteral("plan_version")] = AnalyticsValue(identity.planVersion);
    logEvent(QStringLiteral("voice_workflow_clarification_answered"), answered);
    // The run ends on the device first, whatever becomes of the notice.
    m_host.coordinator->cancelVoiceWorkflowExecutionSession(session->runID);

    std::erase_if(m_notices, [](const QCoro::Task<void>& task) { return task.isReady(); });
    m_notices.push_back(sendCancellationNotice(std::move(notice)));
    return true;
}

bool VoiceWorkflowFieldClarificationFlow::noticeStillAllowed(const CancellationNotice& notice) const
{
    const VoiceWorkflowExecutionHost& host = m_host.coordinator->host();
    const std::optional<QString> accountNamespace = host.accountNamespace ? host.accountNamespace() : std::nullopt;
    return accountNamespace == notice.accountNamespace
        && host.panels->voiceWorkflowSessionGeneration() == notice.sessionGeneration && notice.receiptExpiry
        && now() < *notice.receiptExpiry;
}

QCoro::Task<void> VoiceWorkflowFieldClarificationFlow::sendCancellationNotice(CancellationNotice notice)
{
    if (!noticeStillAllowed(notice) || !m_host.idToken || !m_host.notifyCancellation)
        co_return;
    const QPointer<VoiceWorkflowFieldClarificationFlow> weak(this);
    QCoro::Task<std::optional<QString>> fetching = m_host.idToken();
    const std::optional<QString> token = co_await std::move(fetching);
    // The account, its session or the answer window may have changed while the token came.
    if (!weak || !token || !noticeStillAllowed(notice))
        co_return;
    QCoro::Task<void> sending = m_host.notifyCancellation(
        notice.transcript, notice.requestContext, notice.agentID, notice.event, *token);
    co_await std::move(sending);
}

} // namespace venkal
