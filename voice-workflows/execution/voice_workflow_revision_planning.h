#pragma once

#include "app/errors/caught_error.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace venkal {

class FirebaseVoiceWorkflowService;
struct VoiceCommandPreviewBackendFailure;

using VoiceWorkflowIDTokenSource = std::function<QCoro::Task<Result<QString, CaughtError>>()>;
using VoiceWorkflowPlanRequest = std::function<QCoro::Task<Result<QByteArray, CaughtError>>(QByteArray body)>;

// The revision's plan request: the body sent to "voice_workflow_plan" through the planning
// client's JSON request, with the account's ID token; the reply body, or why not. The planning
// client's own revision request takes this place once it exists.
// What the user is told of a planning request that failed: the backend's own refusal, the
// sign-in's, or the planning service's; an answer too large or none in time as such; any other
// request with no HTTP answer as a server error.
CaughtError voiceWorkflowPlanningFailureError(const VoiceCommandPreviewBackendFailure& failure);

VoiceWorkflowPlanRequest voiceWorkflowRevisionPlanRequest(
    std::shared_ptr<const FirebaseVoiceWorkflowService> service, VoiceWorkflowIDTokenSource idToken);

} // namespace venkal
