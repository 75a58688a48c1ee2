#pragma once

#include "app/errors/caught_error.h"
#include "app/workflows/voice_workflow_pending_states.h"
#include "platform/system/tasks/result.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

struct VoiceWorkflowExecutionHost;

// The write of the steps of a run that has no session (a plan confirmed or answered step by
// step), and how its failure is finished and told. The dispatch and its finishing belong to the
// planning client; the questions only hand it their steps.
struct VoiceWorkflowPlanDispatchHost {
    struct Dispatch {
        QList<VoiceWorkflowPlanStep> steps;
        VoiceWorkflowPlanResponse response;
        QUuid runID;
        QDateTime startedAt;
        std::optional<QUuid> agentID;
        std::optional<VoiceWorkflowQuickCommandRequestContext> requestContext;
        bool showsSuccessHUD = true;
        bool finalizesWorkflow = true;
    };
    // True when the steps were written; false when the run stopped being the one to write.
    std::function<QCoro::Task<Result<bool, CaughtError>>(Dispatch dispatch)> dispatchPlanSteps;
    std::function<void(const CaughtError& error, const VoiceWorkflowPlanResponse& response, const QUuid& runID,
        const QList<VoiceWorkflowPlanStep>& steps, const QDateTime& startedAt)>
        finishAfterDispatchError;
    std::function<void(const VoiceWorkflowPlanRetryError& error)> presentPlanRetry;
    std::function<bool(const CaughtError& error)> isCancellation;
    std::function<QString(const CaughtError& error)> writeFailureTitle;
    std::function<void(const QString& title, const QString& detail, const CaughtError& error)> recordAppError;
};

// After a failed write of `steps`: the run finished with `reported` (the error itself, or the
// retry error wrapping it), and, unless a cancellation came before any step was written, the
// user told (status line, error center, then the retry panel or the error panel for 2.6 s).
// `beforeTelling` runs between the finishing and the telling (the failure's own analytics).
void reportVoiceWorkflowDispatchFailure(const VoiceWorkflowPlanDispatchHost& dispatch, const VoiceWorkflowExecutionHost& host,
    const CaughtError& error, const CaughtError& reported, const VoiceWorkflowPlanResponse& response, const QUuid& runID,
    const QList<VoiceWorkflowPlanStep>& steps, const QDateTime& startedAt, const std::function<void()>& beforeTelling = {});

} // namespace venkal
