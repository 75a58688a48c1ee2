#include "dictation/routes/expression_polish_v2_route.h"

#include "account/admission/broker/admission_clock.h"
#include "account/admission/broker/agent_runtime_admission.h"
#include "account/admission/lifecycle/runtime_admission_lifecycle.h"
#include "app/polish/expression_polish_admission.h"
#include "audio/diagnostics/voice_preparation_diagnostics.h"
#include "dictation/pipeline/voice_pipeline_measures.h"
#include "dictation/polish/request/expression_polish_context_policy.h"
#include "dictation/polish/response/speech_route_records.h"
#include "dictation/routes/dictation_routes_host.h"
#include "dictation/routes/language_contract_rejection.h"
#include "platform/system/process/environment.h"
#include "platform/system/time/monotonic_clock.h"

#include <QUrl>

#include <algorithm>

namespace venkal {

namespace {

using PolishRoutePermitResult = RuntimeAdmissionLifecycle::PermitResult;
using PolishRouteEstimate = FirebaseExpressionPolishAudioQualityEstimate;

double polishRouteClamped(double seconds)
{
    return seconds > 0 ? seconds : 0;
}

QCoro::Task<PolishRoutePermitResult> polishRoutePreparedPermit(
    RuntimeAdmissionLifecycle* lifecycle, QUuid recordingID, bool inlinePath, CancellationToken cancellation)
{
    if (inlinePath || !lifecycle)
        co_return PolishRoutePermitResult(std::optional<RuntimeExecutionPermitCredential>());
    auto waiting = lifecycle->validatedPermit(recordingID, RuntimeAdmissionEndpointScope::expressionPolishAudioV2,
        ExpressionPolishV2Route::kPermitWaitBudgetSeconds, cancellation);
    co_return co_await waiting;
}

// The only writer of the snapshot's estimate; it stores nothing once the route stopped caring.
QCoro::Task<void> polishRouteObserveEstimate(AudioQualityEstimateTask estimateTask,
    std::shared_ptr<VoiceLocalEvidenceSnapshot> snapshot, CancellationToken observer)
{
    auto waiting = estimateTask.value();
    auto estimate = co_await waiting;
    if (!observer.isCancelled() && estimate)
        snapshot->audioQualityEstimate = std::move(estimate);
}

QCoro::Task<Result<Done, VoiceRouteError>> polishRouteSessionPreparation(RuntimeAdmissionLifecycle* lifecycle,
    QUuid recordingID, std::shared_ptr<VoicePreparationDiagnostics> diagnostics, CancellationToken cancellation)
{
    if (!lifecycle)
        co_return Done {};
    const double startedAt = diagnostics ? diagnostics->uptime() : 0;
    auto waiting = lifecycle->validatedSessionPreparation(recordingID, cancellation);
    const auto prepared = co_await waiting;
    if (diagnostics)
        diagnostics->recordRuntimePreparationWait(startedAt);
    if (!prepared)
        co_return Unexpected(VoiceRouteError::admission(prepared.error()));
    co_return Done {};
}

std::optional<qint64> polishRouteEstimateMilliseconds(const std::optional<PolishRouteEstimate>& estimate)
{
    if (!estimate || !estimate->durationMilliseconds)
        return std::nullopt;
    return qint64(*estimate->durationMilliseconds);
}

SpeechRouteRecords::PolishFailureFacts polishRouteFailureFacts(
    const VoiceRouteError& error, const std::optional<FirebaseExpressionPolishFailure>& polishFailure)
{
    if (polishFailure)
        return SpeechRouteRecords::PolishFailureFacts::of(*polishFailure);
    SpeechRouteRecords::PolishFailureFacts facts;
    switch (error.kind()) {
    case VoiceRouteError::Kind::cancelled:
        facts.isCanceled = true;
        facts.errorCode = QStringLiteral("cancelled");
        break;
    case VoiceRouteError::Kind::timedOut:
        facts.errorCode = QStringLiteral("client_timeout");
        break;
    case VoiceRouteError::Kind::backend:
        facts.errorCode = error.backendError()->analyticsCode();
        if (const auto& server = error.backendError()->server()) {
            facts.statusCode = server->statusCode;
            facts.message = server->message;
            facts.detail = server->detail;
        }
        break;
    case VoiceRouteError::Kind::admission:
        facts.errorCode = QStringLiteral("runtime_admission_failed");
        break;
    case VoiceRouteError::Kind::identity:
        facts.errorCode = QStringLiteral("auth_token_unavailable");
        break;
    default:
        facts.errorCode = QStringLiteral("network_error");
        break;
    }
    return facts;
}

// Everything one run carries between its steps.
struct PolishRouteRun {
    DictationRoutesHost& host;
    const CapturedAudioInput& input;
    ExpressionPolishV2Route::Plan plan;
    std::optional<RouteAgentFacts> agent;
    bool inlinePath = false;
    std::shared_ptr<VoicePreparationDiagnostics> diagnostics;
    AgentRuntimeAdmission* admission = nullptr;
    QUuid accountGeneration;
    std::optional<QUuid> admissionGeneration;
    QCoro::Task<PolishRoutePermitResult>* permitTask = nullptr;
    std::optional<PolishRoutePermitResult> permit;
    std::shared_ptr<VoiceLocalEvidenceSnapshot> snapshot;
    std::function<void()> cancelEstimates;
    std::optional<PolishRouteEstimate> durationOnly;
    bool estimateChosen = false;
    std::optional<PolishRouteEstimate> chosenEstimate;
    std::optional<FirebaseExpressionPolishFailure> polishFailure;
    double tokenReadyUptime = 0;
    std::optional<FirebaseExpressionPolishV2Result> response;
};

QCoro::Task<Result<Done, VoiceRouteError>> polishRouteAdmitAndSend(PolishRouteRun& run)
{
    auto& host = run.host;
    const auto& input = run.input;
    const QUuid recordingID = input.session.id;
    auto* lifecycle = host.runtimeAdmissionLifecycle(recordingID);
    auto& request = run.plan.request;

    if (run.inlinePath) {
        auto preparing = polishRouteSessionPreparation(lifecycle, recordingID, run.diagnostics, input.cancellation);
        const auto prepared = co_await preparing;
        if (!prepared)
            co_return Unexpected(prepared.error());
    }

    auto fetching = host.recordingIDToken(input.session, input.cancellation);
    auto token = co_await fetching;
    if (!token)
        co_return Unexpected(token.error());
    // The account the token is for is the one the request goes with: one still being read
    // from the keyring when the recording began (a slow keyring at the start) arrives with
    // it, in the same account period, and is no reason to end the dictation.
    if (run.admission && host.agentAccountGeneration() == run.accountGeneration)
        run.admissionGeneration = run.admission->identityGeneration();

    if (run.inlinePath) {
        const auto clock = host.admissionClock();
        const double deadline = clock->continuousNow() + ExpressionPolishV2Route::kJoinDeadlineSeconds;
        request.admissionPreparationDeadline = deadline;
        const QUrl endpoint(host.expressionPolishAudioV2URL());
        const bool joinable = run.admission && endpoint.isValid() && !endpoint.scheme().isEmpty()
            && !endpoint.host().isEmpty();
        while (joinable) {
            const double joinStartedAt = run.diagnostics ? run.diagnostics->uptime() : 0;
            auto joining = run.admission->joinPreparedAuthority(
                endpoint, token->token, nullptr, deadline, input.cancellation);
            const auto joined = co_await joining;
            if (run.diagnostics)
                run.diagnostics->recordRuntimePreparationWait(joinStartedAt);
            if (joined)
                break;
            if (joined.error().kind() != RuntimeAdmissionServiceError::Kind::superseded)
                co_return Unexpected(VoiceRouteError::admission(joined.error()));
            if (input.cancellation.isCancelled())
                co_return Unexpected(VoiceRouteError::cancelled());
            if (clock->continuousNow() >= deadline)
                co_return Unexpected(VoiceRouteError::timedOut());
            // Calls that fail at once would spin the GUI thread until the deadline.
            const double pause = std::min(ExpressionPolishV2Route::kJoinRetryPauseSeconds,
                deadline - clock->continuousNow());
            auto pausing = admissionSleep(clock, pause, input.cancellation);
            if (!co_await pausing)
                co_return Unexpected(VoiceRouteError::cancelled());
            if (clock->continuousNow() >= deadline)
                co_return Unexpected(VoiceRouteError::timedOut());
            auto preparing = polishRouteSessionPreparation(lifecycle, recordingID, run.diagnostics, input.cancellation);
            const auto prepared = co_await preparing;
            if (!prepared)
                co_return Unexpected(prepared.error());
            auto refetching = host.recordingIDToken(input.session, input.cancellation);
            token = co_await refetching;
            if (!token)
                co_return Unexpected(token.error());
        }
    }
    run.tokenReadyUptime = token->uptime;

    run.permit = co_await *run.permitTask;
    if (!*run.permit)
        co_return Unexpected(VoiceRouteError::admission(run.permit->error()));

    const bool admissionMoved = run.admission && run.admissionGeneration
        && run.admission->identityGeneration() != *run.admissionGeneration;
    if (host.agentAccountGeneration() != run.accountGeneration || admissionMoved)
        co_return Unexpected(VoiceRouteError::cancelled());

    if (run.snapshot->audioQualityEstimate) {
        run.chosenEstimate = run.snapshot->audioQualityEstimate;
    } else {
        run.cancelEstimates();
        run.chosenEstimate = run.durationOnly;
    }
    run.estimateChosen = true;

    if (input.cancellation.isCancelled())
        co_return Unexpected(VoiceRouteError::cancelled());

    if (run.plan.defersContext)
        request.context = host.expressionPolishV2Context(input.session.deliveryContext, run.agent, true);
    request.debugSTTProviderOverride = host.isInternalTestMode() ? host.debugCloudSTTProviderOverride()
                                                                 : FirebaseCloudSTTProviderOverride::automatic;
    request.audioQualityEstimate = run.chosenEstimate;
    request.idToken = token->token;
    request.runtimePermit = run.inlinePath ? std::nullopt : run.permit->value();
    request.inlineAdmission = run.admission;
    request.admissionGeneration = run.admissionGeneration;
    if (!run.inlinePath)
        request.admissionPreparationDeadline.reset();
    request.preparationDiagnostics = run.inlinePath ? run.diagnostics : nullptr;
    request.authorityCachedOnly = true;
    request.cancellation = input.cancellation;

    auto sending = host.polishAudio(request);
    auto answer = co_await sending;
    // A token the backend no longer takes (it forgot the session, as after its restart) is
    // recovered as the recording start's preparation recovers it, and the recording is sent
    // once more with the token that brings; a second refusal is the answer.
    if (!answer && voiceRouteError(answer.error()).isBearerRejection() && !input.cancellation.isCancelled()) {
        auto refreshing = host.refreshRejectedIDToken(request.idToken);
        const auto fresh = co_await refreshing;
        const bool accountMoved = host.agentAccountGeneration() != run.accountGeneration;
        const bool admissionMoved
            = run.admission && run.admissionGeneration && run.admission->identityGeneration() != *run.admissionGeneration;
        if (input.cancellation.isCancelled() || accountMoved || (!fresh && fresh.error().isCancellation()))
            co_return Unexpected(VoiceRouteError::cancelled());
        if (fresh && *fresh != request.idToken) {
            request.idToken = *fresh;
            // A guest session renewed in place of the refused one: the same person's account
            // period goes on, and the request is admitted anew for the new session.
            if (admissionMoved) {
                request.admissionGeneration = run.admission->identityGeneration();
                request.authorityCachedOnly = false;
            }
            auto resending = host.polishAudio(request);
            answer = co_await resending;
        }
    }
    if (!answer) {
        run.polishFailure = answer.error();
        co_return Unexpected(voiceRouteError(answer.error()));
    }

    if (input.cancellation.isCancelled())
        co_return Unexpected(VoiceRouteError::cancelled());
    if (!answer->isDeliveryEligible())
        co_return Unexpected(VoiceRouteError::backend(languageContractRejection()));
    run.response = std::move(*answer);
    co_return Done {};
}

} // namespace

double ExpressionPolishV2Route::idleTimeoutSeconds(const std::optional<QString>& handed, bool internalTestMode)
{
    if (!handed || !internalTestMode)
        return kIdleTimeoutSeconds;
    bool number = false;
    const qlonglong milliseconds = handed->trimmed().toLongLong(&number);
    if (!number || milliseconds <= 0 || milliseconds > qlonglong(kIdleTimeoutSeconds * 1000))
        return kIdleTimeoutSeconds;
    return double(milliseconds) / 1000;
}

FirebaseExpressionPolishMode ExpressionPolishV2Route::polishMode(
    FirebaseExpressionPolishResultUsage usage, const std::optional<RouteAgentFacts>& agent, WritingStyle style)
{
    if (usage == FirebaseExpressionPolishResultUsage::internalInstruction)
        return FirebaseExpressionPolishMode::lite;
    if (!agent || (agent->isBuiltIn && agent->id == ExpressionPolishSourceContextPolicy::builtInDictationAgentID()))
        return FirebaseExpressionPolishMode::automatic;
    return style == WritingStyle::concise ? FirebaseExpressionPolishMode::lite : FirebaseExpressionPolishMode::pro;
}

ExpressionPolishV2Route::Plan ExpressionPolishV2Route::plan(
    const CapturedAudioInput& input, WritingStyle style, const std::optional<RouteAgentFacts>& agent) const
{
    Plan planned;
    auto& request = planned.request;
    request.filePath = input.filePath;
    // The dictation's own identifier: a recording sent again after a failure is the same
    // request to the backend, never a second one.
    request.requestID = input.session.id.toString(QUuid::WithoutBraces).toLower();
    request.resultUsage = input.resultUsage;
    request.timeoutInterval = idleTimeoutSeconds(
        Environment::value(QLatin1String(testIdleTimeoutVariable)), m_host.isInternalTestMode());
    planned.preferredInputLanguage = agent ? agent->inputLanguage : m_host.workspaceInputLanguage();
    request.targetLanguage = agent ? agent->translationTargetLanguage : std::nullopt;
    request.outputPolicy = request.targetLanguage ? FirebaseExpressionPolishOutputPolicy::explicitTarget
                                                  : FirebaseExpressionPolishOutputPolicy::preserveSource;
    request.promptConfiguration = agent && !agent->isBuiltIn
        ? FirebaseAgentPromptConfiguration::custom(m_host.customPolishPrompt(*agent, kCustomPromptMaxCharacters))
        : FirebaseAgentPromptConfiguration::builtIn();
    request.profileContext = m_host.profileContextJSON();
    request.mode = polishMode(input.resultUsage, agent, style);
    // The service refuses a dictation mode on any request it cannot admit inline: an assistant
    // with a translation target (synced or older records carry one) would fail every time.
    if (input.resultUsage == FirebaseExpressionPolishResultUsage::userVisible
        && expression_polish_admission::supportsInlineAdmission(
            request.promptConfiguration, request.resultUsage, request.outputPolicy))
        request.dictationMode = input.session.dictationMode;

    planned.defersContext = input.session.agentID == ExpressionPolishSourceContextPolicy::builtInDictationAgentID();
    if (!planned.defersContext)
        request.context = m_host.expressionPolishV2Context(input.session.deliveryContext, agent, false);

    const QStringList terms
        = m_host.expressionPolishV2ProtectedTerms(planned.preferredInputLanguage, kProtectedTermLimit);
    FirebaseExpressionPolishUserProfile profile(terms, m_host.personalDictionaryEntries());
    // Without a protected term nothing of the dictionary goes out, replacements included.
    if (!profile.personalTerms.isEmpty())
        request.userProfile = std::move(profile);
    return planned;
}

QCoro::Task<ExpressionPolishV2Route::RouteResult> ExpressionPolishV2Route::run(
    CapturedAudioInput input, WritingStyle style, std::optional<RouteAgentFacts> agent)
{
    auto& host = m_host;
    const QDateTime requestStartedAt = host.now();
    const bool internalTestMode = host.isInternalTestMode();

    PolishRouteRun run { host, input, plan(input, style, agent), agent };

    run.snapshot = std::make_shared<VoiceLocalEvidenceSnapshot>();
    const auto estimateTask = AudioQualityEstimateTask::start(input.filePath, m_analysis);
    CancellationToken observer;
    {
        // Detached: the observer ends on its own once the analysis does.
        auto observing = polishRouteObserveEstimate(estimateTask, run.snapshot, observer);
    }
    run.cancelEstimates = [estimateTask, observer] {
        estimateTask.cancel();
        observer.cancel();
    };
    run.durationOnly = VoicePipelineMeasures::expressionPolishV2DurationOnlyAudioQualityEstimate(
        VoicePipelineMeasures::expressionPolishV2AudioDurationSeconds(input.filePath));

    if (input.cancellation.isCancelled()) {
        run.cancelEstimates();
        co_return Unexpected(VoiceRouteError::cancelled());
    }

    run.inlinePath = input.resultUsage == FirebaseExpressionPolishResultUsage::userVisible
        && host.usesInlineDictationAdmission(input.session);
    if (run.inlinePath) {
        run.diagnostics = host.recordingPreparationDiagnostics(input.session.id);
        if (run.diagnostics)
            run.diagnostics->markFinalPhaseStarted();
    }

    run.admission = host.agentRuntimeAdmission();
    run.accountGeneration = host.agentAccountGeneration();
    if (run.admission)
        run.admissionGeneration = run.admission->identityGeneration();

    CancellationToken permitCancellation;
    auto permitTask = polishRoutePreparedPermit(
        host.runtimeAdmissionLifecycle(input.session.id), input.session.id, run.inlinePath, permitCancellation);
    run.permitTask = &permitTask;

    auto attempting = polishRouteAdmitAndSend(run);
    const auto outcome = co_await attempting;

    // The permit task never outlives the call.
    if (!run.permit) {
        permitCancellation.cancel();
        co_await permitTask;
    }

    const SpeechRouteRecords::DecisionContext decisionContext {
        SpeechRouteRecords::operationText(input.session.operation.kind()), internalTestMode, host.now()
    };
    const QString& requestID = run.plan.request.requestID;

    if (!outcome) {
        const auto heldDuration = polishRouteEstimateMilliseconds(run.estimateChosen ? run.chosenEstimate : run.durationOnly);
        host.publishRouteDecision(SpeechRouteRecords::polishV2Failure(decisionContext, requestID,
            polishRouteFailureFacts(outcome.error(), run.polishFailure), host.cancellationSource(input.session.id),
            requestStartedAt, heldDuration));
        run.cancelEstimates();
        co_return Unexpected(outcome.error());
    }

    const auto& response = *run.response;
    ProcessedCapturedAudioResult result;
    result.transcript = response.transcript;
    result.outputLanguage = response.languageContract ? response.languageContract->outputLanguage() : std::nullopt;
    result.output = response.result;
    if (run.plan.request.promptConfiguration.isCustom())
        result.output = host.protectLeadingRewriteTermsIfNeeded(result.output, result.transcript, result.outputLanguage);

    if (input.cancellation.isCancelled()) {
        const VoiceRouteError cancelled = VoiceRouteError::cancelled();
        host.publishRouteDecision(SpeechRouteRecords::polishV2Failure(decisionContext, requestID,
            polishRouteFailureFacts(cancelled, std::nullopt), host.cancellationSource(input.session.id),
            requestStartedAt, polishRouteEstimateMilliseconds(run.chosenEstimate)));
        run.cancelEstimates();
        co_return Unexpected(cancelled);
    }
    result.resultReadyAt = host.now();

    if (response.detectedLanguage && internalTestMode && host.localLivePreviewEnabled())
        host.rememberLivePreviewLanguage(*response.detectedLanguage);

    host.publishRouteDecision(SpeechRouteRecords::polishV2Success(decisionContext, requestID, response,
        requestStartedAt, polishRouteEstimateMilliseconds(run.chosenEstimate)));

    TimingInputs timing;
    timing.sessionStartedAt = input.sessionStartedAt;
    timing.requestStartedAt = requestStartedAt;
    timing.resultReadyAt = result.resultReadyAt;
    timing.stopRequestedUptime = input.stopRequestedUptime;
    timing.clientTiming = input.clientTiming;
    timing.tokenReadyUptime = run.tokenReadyUptime;
    timing.nowUptime = MonotonicClock::uptimeSeconds();
    timing.internalTestMode = internalTestMode;
    result.pipelineTiming = std::make_shared<const PipelineTimingSnapshot>(timingSnapshot(response, timing));
    result.analyticsParameters = VoicePipelineMeasures::expressionPolishV2AnalyticsParameters(response);
    if (response.promptVersion == kEditorPromptVersion)
        result.expressionPolishResponse = response;
    const auto& sent = run.plan.request;
    result.expressionPolishHistoryCount = sent.context ? int(sent.context->recentOutputs.size()) : 0;
    result.expressionPolishPersonalVocabularyCount = sent.userProfile ? int(sent.userProfile->personalTerms.size()) : 0;
    result.expressionPolishContextIncluded = sent.context.has_value();

    run.cancelEstimates();
    co_return result;
}

PipelineTimingSnapshot ExpressionPolishV2Route::timingSnapshot(
    const FirebaseExpressionPolishV2Result& response, const TimingInputs& inputs)
{
    const auto milliseconds = [](const std::optional<qint64>& value) -> std::optional<double> {
        if (!value || *value < 0)
            return std::nullopt;
        return double(*value) / 1000.0;
    };
    const auto& serverTiming = response.timingMS;
    const std::optional<double> stt = serverTiming ? milliseconds(serverTiming->stt) : std::nullopt;
    const std::optional<double> l1 = serverTiming ? milliseconds(serverTiming->l1) : std::nullopt;

    PipelineTimingSnapshot snapshot;
    snapshot.backendEnvironment = inputs.internalTestMode ? QStringLiteral("test") : QStringLiteral("live");
    snapshot.polishPath = response.polishPath;
    snapshot.fastPathUsed = response.fastPathUsed;
    snapshot.fastPathReason = response.fastPathReason;
    snapshot.cloudSTTProvider = response.cloudSTT ? response.cloudSTT->provider : std::nullopt;

    const auto wallSeconds = [](const QDateTime& from, const QDateTime& to) {
        return polishRouteClamped(double(from.msecsTo(to)) / 1000.0);
    };

    if (!inputs.stopRequestedUptime || !inputs.clientTiming) {
        snapshot.measurementVersion = 4;
        snapshot.totalDurationSeconds = wallSeconds(inputs.sessionStartedAt, inputs.resultReadyAt);
        snapshot.transcription = stt ? PipelineStepTiming { QStringLiteral("cloud_stt"), *stt }
                                     : PipelineStepTiming { QStringLiteral("capture_to_request"),
                                           wallSeconds(inputs.sessionStartedAt, inputs.requestStartedAt) };
        snapshot.rewrite = l1 ? PipelineStepTiming { QStringLiteral("text_polish"), *l1 }
                              : PipelineStepTiming { QStringLiteral("request_to_result"),
                                    wallSeconds(inputs.requestStartedAt, inputs.resultReadyAt) };
        return snapshot;
    }

    const double stop = *inputs.stopRequestedUptime;
    const auto offset = [stop](double uptime) { return polishRouteClamped(uptime - stop); };
    snapshot.measurementVersion = 5;
    if (stt)
        snapshot.transcription = PipelineStepTiming { QStringLiteral("cloud_stt"), *stt };
    if (l1)
        snapshot.rewrite = PipelineStepTiming { QStringLiteral("text_polish"), *l1 };

    PipelineClientTimingV5 client = *inputs.clientTiming;
    client.authTokenReadyOffsetSeconds = offset(inputs.tokenReadyUptime);
    const auto& marks = response.clientTiming;
    client.tokenWaitDurationSeconds = marks ? marks->tokenWaitDurationSeconds : std::nullopt;
    client.runtimePreparationWaitDurationSeconds = marks ? marks->runtimePreparationWaitDurationSeconds : std::nullopt;
    client.authorityPreparationDurationSeconds = marks ? marks->authorityPreparationDurationSeconds : std::nullopt;
    client.authorityPreparationOutcome = marks ? marks->authorityPreparationOutcome : std::nullopt;
    client.multipartReadyOffsetSeconds
        = marks && marks->multipartReadyUptime ? std::optional(offset(*marks->multipartReadyUptime)) : std::nullopt;
    client.uploadStartedOffsetSeconds
        = marks && marks->uploadStartedUptime ? std::optional(offset(*marks->uploadStartedUptime)) : std::nullopt;
    client.responseReceivedOffsetSeconds = marks ? std::optional(offset(marks->responseReceivedUptime)) : std::nullopt;
    client.responseDecodedOffsetSeconds = marks ? std::optional(offset(marks->responseDecodedUptime)) : std::nullopt;
    snapshot.totalDurationSeconds
        = client.responseDecodedOffsetSeconds ? *client.responseDecodedOffsetSeconds : offset(inputs.nowUptime);
    snapshot.client = client;

    PipelineServerTimingV5 server;
    if (serverTiming) {
        server.requestParseMilliseconds = serverTiming->requestParse;
        server.versionGateMilliseconds = serverTiming->versionGate;
        server.authGateMilliseconds = serverTiming->authGate;
        server.sttMilliseconds = serverTiming->stt;
        server.generationMilliseconds = serverTiming->l1;
        server.serverTotalMilliseconds = serverTiming->total;
        server.providerAttemptCount = serverTiming->providerAttemptCount;
    }
    server.functionRevision = response.functionRevision;
    if (response.runtimeAdmission) {
        server.admissionMode = response.runtimeAdmission->mode;
        server.admissionJoinWaitMilliseconds = response.runtimeAdmission->joinWaitMilliseconds;
        server.admissionCompletedNoLaterThanSTT = response.runtimeAdmission->completedNoLaterThanSTT;
    }
    snapshot.server = server;
    return snapshot;
}

} // namespace venkal
