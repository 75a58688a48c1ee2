#pragma once

#include "app/analytics/analytics_service.h"
#include "app/errors/caught_error.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_pending_states.h"
#include "platform/system/tasks/result.h"
#include "voice-workflows/clarification/voice_workflow_plan_dispatch.h"
#include "voice-workflows/hud/voice_workflow_hud_stage.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"
#include "voice-workflows/session/voice_workflow_execution_session.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace venkal {

class VoiceWorkflowExecutionCoordinator;
class VoiceWorkflowFieldClarificationPresenter;

// What the field questions need beyond the run's coordinator: the panels and flows of their
// neighbours. One left empty is a flow not there yet; each says what happens without it.
struct VoiceWorkflowFieldClarificationFlowHost {
    VoiceWorkflowExecutionCoordinator* coordinator = nullptr;
    VoiceWorkflowFieldClarificationPresenter* presenter = nullptr;

    // Shows the plan's clarification bundle instead of one question; true when it did. Without
    // it no bundle is shown.
    std::function<bool(const QUuid& runID, const VoiceWorkflowPlanResponse& response, const QDateTime& startedAt,
        int completedStepCount, const std::optional<QUuid>& agentID)>
        presentClarificationBundleIfNeeded;
    // The panel of steps that cannot be asked about here.
    std::function<void(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const QList<VoiceWorkflowPlanStep>& blockingSteps, const QDateTime& startedAt, const std::optional<QUuid>& agentID,
        int completedStepCount, bool recordsFailure)>
        presentPlanNeedsAttention;

    // The answer's neighbours.
    // Sends the answer to the planning backend; true when the session took the updated plan.
    std::function<QCoro::Task<bool>(VoiceWorkflowResolutionIdentity identity, std::optional<QString> selectedOptionID,
        std::optional<QString> customText, std::optional<VoiceWorkflowResolutionEventKind> controlKind,
        VoiceWorkflowPendingFieldClarification pendingClarification)>
        performResolution;
    // The remote notice of a cancellation made on the device: the account's ID token (none when
    // unavailable), and the planning request carrying the event, whose answer is not used.
    std::function<QCoro::Task<std::optional<QString>>()> idToken;
    std::function<QCoro::Task<void>(QString transcript, VoiceWorkflowQuickCommandRequestContext requestContext,
        std::optional<QUuid> agentID, VoiceWorkflowResolutionEvent event, QString idToken)>
        notifyCancellation;
    std::function<void(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const QList<VoiceWorkflowPlanStep>& steps, const QList<VoiceWorkflowPlanStep>& attentionSteps,
        const QDateTime& startedAt, const std::optional<QUuid>& agentID)>
        presentPlanConfirmation;
    std::function<void(const QUuid& runID, const VoiceWorkflowClassificationResponse& response,
        const QList<VoiceWorkflowCandidate>& candidates, const QDateTime& startedAt, const std::optional<QUuid>& agentID,
        const VoiceWorkflowPlanResponse& planResponse, const QString& planStepID)>
        presentCandidateSelection;
    // The write of the answered step of a run that has no session.
    VoiceWorkflowPlanDispatchHost dispatch;
};

// The field questions of a run: turning a step that lacks a field into the open question of the
// clarification panel (or into the bundle, the needs-attention panel or a recovery), choosing
// the request a step is asked with, and what the panel's Continue, option, skip and remove do
// with the answer. Every operation reads the parked question and session from the hub, checks
// the run (and the resolution lifecycle) the answer was drawn for, and writes a changed copy
// back before the work it starts. GUI thread only.
class VoiceWorkflowFieldClarificationFlow final : public QObject {
    Q_OBJECT
public:
    explicit VoiceWorkflowFieldClarificationFlow(VoiceWorkflowFieldClarificationFlowHost host, QObject* parent = nullptr);
    ~VoiceWorkflowFieldClarificationFlow() override;

    // --- Asking ------------------------------------------------------------------------------
    void presentVoiceWorkflowFieldClarification(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const VoiceWorkflowPlanStep& step, const QDateTime& startedAt, const std::optional<QUuid>& agentID,
        int completedStepCount);
    void presentVoiceWorkflowStructuredClarification(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const VoiceWorkflowPlanStep& step, const QString& preferredKind, const QDateTime& startedAt,
        const std::optional<QUuid>& agentID, const std::optional<VoiceWorkflowResolutionRequest>& activeVoiceCommandV2Request);
    // The request a step is asked with: the plan's, the session's active one, or one made here.
    std::optional<VoiceWorkflowResolutionRequest> voiceWorkflowResolutionRequest(
        const VoiceWorkflowPlanResponse& response, const VoiceWorkflowPlanStep& step, const QString& preferredKind) const;
    // A planned quick command must be asked with a versioned request; true when it had none and
    // the recovery panel was shown instead.
    bool rejectMissingVoiceCommandV2ResolutionRequestIfNeeded(
        const QUuid& runID, const VoiceWorkflowPlanStep& step, const std::optional<VoiceWorkflowResolutionRequest>& request);

    // --- Answering ---------------------------------------------------------------------------
    void confirmVoiceWorkflowFieldClarification(const std::optional<QUuid>& expectedRunID,
        const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity);
    void skipVoiceWorkflowOptionalField(
        const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity);
    void removeVoiceWorkflowClarificationStep(
        const QUuid& expectedRunID, const std::optional<VoiceWorkflowResolutionIdentity>& expectedIdentity);

    // A control of a versioned question goes to the backend: true when it was taken care of
    // (started, ignored or refused as busy), false when the caller applies it on the device.
    bool startVoiceWorkflowControlResolutionIfNeeded(
        const VoiceWorkflowPendingFieldClarification& pending, VoiceWorkflowResolutionEventKind kind);
    // Cancels the run on the device at once and tells the backend afterwards while that is still
    // allowed; false when the caller must cancel locally.
    bool startVoiceWorkflowBestEffortCancellation(const VoiceWorkflowPendingFieldClarification& pending,
        const VoiceWorkflowResolutionRequest& request, const VoiceWorkflowResolutionIdentity& identity);

    // Plans the rest of the run again with the question and its answer; the revised plan takes
    // the place of the steps not yet run, unless it asks the very same question again.
    void reviseVoiceWorkflowClarification(
        const VoiceWorkflowPendingFieldClarification& pending, const QString& answer, const QString& answerSource);
    // "kind:field:stepIndex" of a request, or of the question asked without one.
    static QString clarificationKey(const VoiceWorkflowPendingFieldClarification& pending);

    // The plan with `updated` in place of its step of the same identifier, and the workflow's
    // confirmation need, dispatchable count and mode taken again from the new steps.
    static VoiceWorkflowPlanResponse planWithUpdatedStep(
        const VoiceWorkflowPlanResponse& response, const VoiceWorkflowPlanStep& updated);

private:
    InterfaceLanguage language() const;
    QDateTime now() const;
    std::optional<VoiceWorkflowExecutionSession> sessionOf(const QUuid& runID) const;
    void recordDebugEvent(const QUuid& runID, const QString& event, const std::optional<QUuid>& agentID,
        const QVariantMap& details) const;
    void logEvent(const QString& name, const AnalyticsParameters& parameters) const;
    void showStaleRequestRecovery(VoiceWorkflowExecutionSession session, const QString& stepID);
    void recordAwaitingUser(const QUuid& runID, const VoiceWorkflowPlanResponse& response,
        const VoiceWorkflowPlanStep& step, const QDateTime& startedAt);
    void refuse(VoiceWorkflowPendingFieldClarification pending, const QString& message);
    void render();
    void hidePanel();
    void restore();
    void accept(const VoiceWorkflowPendingFieldClarification& pending, const VoiceWorkflowPlanStep& updated,
        const QString& answerSource);
    struct CancellationNotice {
        std::optional<QString> accountNamespace;
        QUuid sessionGeneration;
        std::optional<QDateTime> receiptExpiry;
        std::optional<QUuid> agentID;
        QString transcript;
        VoiceWorkflowQuickCommandRequestContext requestContext;
        VoiceWorkflowResolutionEvent event;
    };
    QCoro::Task<void> runClarificationRevision(VoiceWorkflowPendingFieldClarification pending,
        VoiceWorkflowRevisionContext context, QString key, QString answerSource);
    void failClarificationRevision(const QUuid& runID, const CaughtError& error);
    bool noticeStillAllowed(const CancellationNotice& notice) const;
    QCoro::Task<void> sendCancellationNotice(CancellationNotice notice);
    QCoro::Task<void> dispatchAnsweredStep(VoiceWorkflowPendingFieldClarification pending, VoiceWorkflowPlanStep updated,
        VoiceWorkflowPlanResponse plan);

    VoiceWorkflowFieldClarificationFlowHost m_host;
    // Kept until they end: nobody awaits the remote notice of a cancellation.
    std::vector<QCoro::Task<void>> m_notices;
};

} // namespace venkal
