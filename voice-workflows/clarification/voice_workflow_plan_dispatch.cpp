#include "voice-workflows/clarification/voice_workflow_plan_dispatch.h"

#include "app/errors/localized_error_message.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

namespace venkal {

void reportVoiceWorkflowDispatchFailure(const VoiceWorkflowPlanDispatchHost& dispatch, const VoiceWorkflowExecutionHost& host,
    const CaughtError& error, const CaughtError& reported, const VoiceWorkflowPlanResponse& response, const QUuid& runID,
    const QList<VoiceWorkflowPlanStep>& steps, const QDateTime& startedAt, const std::function<void()>& beforeTelling)
{
    const bool nothingWritten = !host.runStore || host.runStore->dispatchedStepCount(runID) == 0;
    if (dispatch.isCancellation && dispatch.isCancellation(error) && nothingWritten) {
        if (dispatch.finishAfterDispatchError)
            dispatch.finishAfterDispatchError(error, response, runID, steps, startedAt);
        return;
    }
    if (dispatch.finishAfterDispatchError)
        dispatch.finishAfterDispatchError(reported, response, runID, steps, startedAt);
    if (beforeTelling)
        beforeTelling();
    const InterfaceLanguage language = host.interfaceLanguage ? host.interfaceLanguage() : InterfaceLanguage::english;
    const QString message = host.localizedErrorMessage ? host.localizedErrorMessage(reported)
                                                       : error_texts::localizedErrorMessage(reported, language, {});
    if (host.runtimeStatus)
        host.runtimeStatus->setStatusMessage(message);
    const QString title = dispatch.writeFailureTitle ? dispatch.writeFailureTitle(reported) : QString();
    const VoiceWorkflowPlanRetryError* retry = reported.as<VoiceWorkflowPlanRetryError>();
    if (dispatch.recordAppError)
        dispatch.recordAppError(title, message, retry && retry->underlying ? *retry->underlying : reported);
    if (retry) {
        if (dispatch.presentPlanRetry)
            dispatch.presentPlanRetry(*retry);
        return;
    }
    if (!host.statusHUD)
        return;
    StatusHUDController::Presentation shown;
    shown.kind = StatusHUDController::Kind::error;
    shown.title = title;
    shown.detail = message;
    shown.progressStartedAt = host.now ? host.now() : QDateTime::currentDateTime();
    shown.showsDetail = false;
    host.statusHUD->show(shown, 2.6, true);
}

} // namespace venkal
