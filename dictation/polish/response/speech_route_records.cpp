#include "dictation/polish/response/speech_route_records.h"

#include "app/analytics/analytics_values.h"

#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "diagnostics/voice_asr_route_classifier.h"
#include "diagnostics/voice_asr_route_diagnostics_store.h"
#include "dictation/polish/response/firebase_expression_polish_v2_result.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"

namespace venkal {
namespace {

using Decision = VoiceASRRouteDecision;

Decision routeDecisionBase(const SpeechRouteRecords::DecisionContext& context, const QString& requestID)
{
    Decision d;
    d.recordedAt = context.now;
    d.requestID = requestID;
    d.operation = context.operation;
    d.backendEnvironment = context.internalTestMode ? QStringLiteral("test") : QStringLiteral("live");
    return d;
}

void routeDecisionCloudFields(Decision& d, const std::optional<FirebaseCloudSTTPayload>& cloud)
{
    if (!cloud)
        return;
    d.cloudSTTProvider = cloud->provider;
    d.cloudSTTFallbackUsed = cloud->fallbackUsed;
    d.cloudSTTFallbackReason = cloud->fallbackReason;
    d.cloudSTTPrimaryError = cloud->primaryErrorClass;
    d.cloudSTTStatusCode = cloud->statusCode;
    d.cloudSTTLatencyMS = cloud->latencyMS;
}

bool routeDecisionIsFallback(const std::optional<FirebaseCloudSTTPayload>& cloud)
{
    return cloud && cloud->fallbackUsed == std::optional<bool>(true);
}

} // namespace

QString SpeechRouteRecords::operationText(VoiceCaptureOperation::Kind operation)
{
    return analyticsAIFlowKind(operation).value_or(QStringLiteral("voice_workflow"));
}

bool SpeechRouteRecords::reserve(QHash<QUuid, QDateTime>& reservations, const QUuid& recordingID, const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-900);
    for (auto it = reservations.begin(); it != reservations.end();) {
        if (it.value() < cutoff)
            it = reservations.erase(it);
        else
            ++it;
    }
    if (reservations.contains(recordingID))
        return false;
    reservations.insert(recordingID, now);
    return true;
}

bool SpeechRouteRecords::usesExpressionPolishV2Route(VoiceCaptureOperation::Kind operation,
    const std::optional<QUuid>& agentID, const std::function<std::optional<ExpressionAgent>(const QUuid&)>& agentByID)
{
    if (operation != VoiceCaptureOperation::Kind::aiVoiceInput)
        return false;
    if (!agentID)
        return true;
    const std::optional<ExpressionAgent> agent = agentByID ? agentByID(*agentID) : std::nullopt;
    if (!agent)
        return true;
    return agent->origin != ExpressionAgentOrigin::officialAgent && agent->mode == ExpressionAgentMode::polish;
}

qint64 SpeechRouteRecords::clientWaitMilliseconds(const QDateTime& startedAt, const QDateTime& now)
{
    return std::max<qint64>(0, startedAt.msecsTo(now));
}

VoiceASRRouteDecision SpeechRouteRecords::polishV2Success(const DecisionContext& context, const QString& requestID,
    const FirebaseExpressionPolishV2Result& result, const QDateTime& requestStartedAt,
    std::optional<qint64> sentAudioDurationMS)
{
    Decision d = routeDecisionBase(context, requestID);
    d.backendRequestID = result.backendRequestID;
    const std::optional<FirebaseCloudSTTPayload> cloud = result.cloudSTT
        ? std::optional<FirebaseCloudSTTPayload>(*result.cloudSTT)
        : std::nullopt;
    const bool fallback = routeDecisionIsFallback(cloud);
    d.asrRoute = fallback ? Decision::Route::cloudProviderFallback : Decision::Route::cloudPrimary;
    d.cloudOutcome = Decision::CloudOutcome::succeeded;
    d.routeReason = result.automaticConflictReviewCompleted() ? Decision::Reason::transcriptionConflict
        : fallback                                           ? Decision::Reason::providerFallbackSuccess
                                                             : Decision::Reason::cloudSuccess;
    routeDecisionCloudFields(d, cloud);
    d.serviceTimeoutMS = polishV2ServiceTimeoutMS;
    d.clientWaitMS = clientWaitMilliseconds(requestStartedAt, context.now);
    d.audioDurationMS = sentAudioDurationMS;
    return d;
}

SpeechRouteRecords::PolishFailureFacts SpeechRouteRecords::PolishFailureFacts::of(
    const FirebaseExpressionPolishFailure& failure)
{
    using Kind = FirebaseExpressionPolishFailure::Kind;
    PolishFailureFacts facts;
    switch (failure.kind) {
    case Kind::service:
        if (failure.service) {
            facts.errorCode = failure.service->analyticsCode();
            if (const auto& server = failure.service->server()) {
                facts.statusCode = server->statusCode;
                facts.message = server->message;
                facts.detail = server->detail;
            }
        }
        break;
    case Kind::cancelled:
        facts.isCanceled = true;
        facts.errorCode = QStringLiteral("cancelled");
        break;
    case Kind::timedOut:
        facts.errorCode = QStringLiteral("client_timeout");
        break;
    case Kind::hostNotFound:
        facts.errorCode = QStringLiteral("network_cannot_find_host");
        break;
    case Kind::network:
        facts.errorCode = QStringLiteral("network_error");
        break;
    case Kind::file:
        facts.errorCode = QStringLiteral("request_body_unavailable");
        break;
    case Kind::admission:
        facts.errorCode = QStringLiteral("runtime_admission_failed");
        break;
    }
    return facts;
}

VoiceASRRouteDecision SpeechRouteRecords::polishV2Failure(const DecisionContext& context, const QString& requestID,
    const PolishFailureFacts& failure, std::optional<VoiceProcessingCancellationSource> cancellationSource,
    const QDateTime& requestStartedAt, std::optional<qint64> heldAudioDurationMS)
{
    Decision d = routeDecisionBase(context, requestID);
    std::optional<QString> serverErrorCode;
    std::optional<FirebaseCloudSTTPayload> cloud;
    if (failure.statusCode) {
        serverErrorCode = FirebaseBuiltinAgentServiceError::parseServerErrorCode(failure.detail, failure.message);
        cloud = FirebaseBuiltinAgentServiceError::parseCloudSTTDiagnostics(failure.detail);
    }
    const QString code = VoiceASRRouteClassifier::normalizedCode(failure.errorCode);
    if (failure.isCanceled) {
        d.asrRoute = Decision::Route::canceled;
        d.cloudOutcome = Decision::CloudOutcome::canceled;
    } else if (code == QLatin1String("canceled_after_long_wait")) {
        d.asrRoute = Decision::Route::noResult;
        d.cloudOutcome = Decision::CloudOutcome::canceled;
    } else if (code == QLatin1String("client_timeout")) {
        d.asrRoute = Decision::Route::noResult;
        d.cloudOutcome = Decision::CloudOutcome::clientTimeout;
    } else {
        d.asrRoute = Decision::Route::noResult;
        d.cloudOutcome = Decision::CloudOutcome::failed;
    }
    d.routeReason = VoiceASRRouteClassifier::routeReason(
        failure.errorCode, serverErrorCode, failure.isCanceled, cancellationSource);
    routeDecisionCloudFields(d, cloud);
    if (!d.cloudSTTStatusCode && failure.statusCode)
        d.cloudSTTStatusCode = *failure.statusCode;
    d.serviceTimeoutMS = polishV2ServiceTimeoutMS;
    d.clientWaitMS = clientWaitMilliseconds(requestStartedAt, context.now);
    d.audioDurationMS = heldAudioDurationMS;
    return d;
}

VoiceASRRouteDecision SpeechRouteRecords::otherRouteSuccess(const DecisionContext& context, const QUuid& recordingID,
    const std::optional<FirebaseExpressionPolishCloudSTT>& cloudSTT, const QDateTime& requestStartedAt,
    std::optional<qint64> evidenceAudioDurationMS)
{
    Decision d = routeDecisionBase(context, recordingID.toString(QUuid::WithoutBraces).toLower());
    const std::optional<FirebaseCloudSTTPayload> cloud
        = cloudSTT ? std::optional<FirebaseCloudSTTPayload>(*cloudSTT) : std::nullopt;
    const bool fallback = routeDecisionIsFallback(cloud);
    d.asrRoute = fallback ? Decision::Route::cloudProviderFallback : Decision::Route::cloudPrimary;
    d.cloudOutcome = Decision::CloudOutcome::succeeded;
    d.routeReason = fallback ? Decision::Reason::providerFallbackSuccess : Decision::Reason::cloudSuccess;
    routeDecisionCloudFields(d, cloud);
    d.clientWaitMS = clientWaitMilliseconds(requestStartedAt, context.now);
    d.audioDurationMS = cloud && cloud->audioDurationMS ? cloud->audioDurationMS : evidenceAudioDurationMS;
    return d;
}

AnalyticsParameters SpeechRouteRecords::analyticsParameters(const VoiceASRRouteDecision& decision)
{
    AnalyticsParameters parameters;
    for (const auto& [key, value] : decision.analyticsParameters()) {
        std::optional<AnalyticsValue> converted;
        if (value.typeId() == QMetaType::QString)
            converted = AnalyticsValue(value.toString());
        else if (value.typeId() == QMetaType::Bool)
            converted = AnalyticsValue(value.toBool());
        else if (value.isValid())
            converted = AnalyticsValue(value.toLongLong());
        parameters.emplace(key, converted);
    }
    return parameters;
}

void SpeechRouteRecords::publish(const VoiceASRRouteDecision& decision, AnalyticsService* analytics,
    bool internalTestMode, VoiceASRRouteDiagnosticsStore* routeLog)
{
    if (analytics)
        analytics->logEvent(QStringLiteral("voice_asr_route_decided"), analyticsParameters(decision));
    if (internalTestMode && routeLog)
        routeLog->appendInBackground(decision);
}

} // namespace venkal
