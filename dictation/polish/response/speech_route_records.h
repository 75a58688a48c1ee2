#pragma once

#include "app/analytics/analytics_service.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/recording/voice_capture_operation.h"
#include "app/recording/voice_processing_cancellation_source.h"
#include "diagnostics/voice_asr_route_decision.h"
#include "account/backend/speech/firebase_expression_polish_cloud_stt.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

class FirebaseBuiltinAgentServiceError;
class VoiceASRRouteDiagnosticsStore;
struct FirebaseExpressionPolishFailure;
struct FirebaseExpressionPolishV2Result;

// How the dictation routes fill and publish the one speech-route decision of a recording.
namespace SpeechRouteRecords {

// The polish v2 request's time-out, which its decisions report.
inline constexpr qint64 polishV2ServiceTimeoutMS = 90000;

// "voice_input", "smart_reply", "translation" or "voice_workflow".
QString operationText(VoiceCaptureOperation::Kind operation);

// The decision of a recording reserved at `now`: false when one was reserved for it in the
// last 900 s (a reservation exactly 900 s old still holds); older ones are dropped first.
bool reserve(QHash<QUuid, QDateTime>& reservations, const QUuid& recordingID, const QDateTime& now);

// Whether the polish v2 route handles a recording: AI voice input with no assistant, an
// assistant that no longer exists, or a polish-mode assistant that is not an official agent.
bool usesExpressionPolishV2Route(VoiceCaptureOperation::Kind operation, const std::optional<QUuid>& agentID,
    const std::function<std::optional<ExpressionAgent>(const QUuid&)>& agentByID);

// What every decision shares.
struct DecisionContext {
    QString operation;
    bool internalTestMode = false;
    QDateTime now;
};

// Whole milliseconds from `startedAt` to `now`, cut toward zero, never below 0.
qint64 clientWaitMilliseconds(const QDateTime& startedAt, const QDateTime& now);

// The success of the polish v2 route, with the audio duration of the estimate it sent.
VoiceASRRouteDecision polishV2Success(const DecisionContext& context, const QString& requestID,
    const FirebaseExpressionPolishV2Result& result, const QDateTime& requestStartedAt,
    std::optional<qint64> sentAudioDurationMS);

// What the route knows about a failure of its request.
struct PolishFailureFacts {
    bool isCanceled = false;
    QString errorCode; // the analytics error code
    // Set for a server error: its status, message and body.
    std::optional<int> statusCode;
    std::optional<QString> message;
    std::optional<QString> detail;

    // A client time-out is "client_timeout", never a cancellation; an unknown host names itself.
    static PolishFailureFacts of(const FirebaseExpressionPolishFailure& failure);
};

VoiceASRRouteDecision polishV2Failure(const DecisionContext& context, const QString& requestID,
    const PolishFailureFacts& failure, std::optional<VoiceProcessingCancellationSource> cancellationSource,
    const QDateTime& requestStartedAt, std::optional<qint64> heldAudioDurationMS);

// The success of another cloud route (translation, assistant, smart reply, transcript).
VoiceASRRouteDecision otherRouteSuccess(const DecisionContext& context, const QUuid& recordingID,
    const std::optional<FirebaseExpressionPolishCloudSTT>& cloudSTT, const QDateTime& requestStartedAt,
    std::optional<qint64> evidenceAudioDurationMS);

AnalyticsParameters analyticsParameters(const VoiceASRRouteDecision& decision);

// Sends "voice_asr_route_decided"; in internal test mode also appends the decision to the
// local route log, on the log's own thread.
void publish(const VoiceASRRouteDecision& decision, AnalyticsService* analytics, bool internalTestMode,
    VoiceASRRouteDiagnosticsStore* routeLog);

} // namespace SpeechRouteRecords

} // namespace venkal
