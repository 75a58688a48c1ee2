#include "dictation/routes/captured_audio_routes.h"

#include "account/admission/lifecycle/runtime_admission_lifecycle.h"
#include "account/backend/exchange/backend_request_address.h"
#include "dictation/pipeline/pipeline_timing_marks.h"
#include "dictation/pipeline/voice_pipeline_measures.h"
#include "dictation/polish/response/speech_route_records.h"
#include "dictation/routes/dictation_route_tables.h"
#include "dictation/routes/dictation_routes_host.h"
#include "dictation/routes/expression_polish_v2_route.h"
#include "dictation/routes/smart_text_clients.h"
#include "dictation/routes/transcript_text_routes.h"
#include "app/learning/translation_learning_cards.h"
#include "app/storage/raw_value_enum.h"
#include "platform/system/time/monotonic_clock.h"

#include <QObject>

namespace venkal {

namespace {

double capturedRouteClamped(double seconds)
{
    return seconds > 0 ? seconds : 0;
}

double capturedRouteSeconds(const QDateTime& from, const QDateTime& to)
{
    return capturedRouteClamped(double(from.msecsTo(to)) / 1000.0);
}

std::optional<double> capturedRouteMilliseconds(const std::optional<qint64>& value)
{
    if (!value || *value < 0)
        return std::nullopt;
    return double(*value) / 1000.0;
}

FirebaseCloudSTTProviderOverride capturedRouteDebugOverride(const DictationRoutesHost& host)
{
    return host.isInternalTestMode() ? host.debugCloudSTTProviderOverride() : FirebaseCloudSTTProviderOverride::automatic;
}

std::optional<qint64> capturedRouteEvidenceMilliseconds(const std::optional<VoiceTranscriptionEvidenceValue>& evidence)
{
    if (!evidence || !evidence->audioQualityEstimate || !evidence->audioQualityEstimate->durationMilliseconds)
        return std::nullopt;
    return qint64(*evidence->audioQualityEstimate->durationMilliseconds);
}

// Publishes a successful non-polish route's decision, once per recording.
void capturedRouteRecordSuccess(DictationRoutesHost& host, const RecordingSession& session,
    const QDateTime& requestStartedAt, const std::optional<FirebaseExpressionPolishCloudSTT>& cloudSTT,
    const std::optional<VoiceTranscriptionEvidenceValue>& evidence)
{
    if (!host.reserveRouteDecision(session.id))
        return;
    const SpeechRouteRecords::DecisionContext context {
        SpeechRouteRecords::operationText(session.operation.kind()), host.isInternalTestMode(), host.now()
    };
    host.publishRouteDecision(SpeechRouteRecords::otherRouteSuccess(
        context, session.id, cloudSTT, requestStartedAt, capturedRouteEvidenceMilliseconds(evidence)));
}

std::optional<FirebaseExpressionPolishCloudSTT> capturedRouteCloudSTT(const std::optional<FirebaseCloudSTTPayload>& payload)
{
    if (!payload)
        return std::nullopt;
    FirebaseExpressionPolishCloudSTT converted;
    static_cast<FirebaseCloudSTTPayload&>(converted) = *payload;
    return converted;
}

QCoro::Task<RuntimeAdmissionLifecycle::PermitResult> capturedRoutePermit(
    RuntimeAdmissionLifecycle* lifecycle, QUuid recordingID, CancellationToken cancellation)
{
    if (!lifecycle)
        co_return RuntimeAdmissionLifecycle::PermitResult(std::optional<RuntimeExecutionPermitCredential>());
    auto waiting = lifecycle->validatedPermit(
        recordingID, RuntimeAdmissionEndpointScope::crossLanguageAudioV2, 0.025, cancellation);
    co_return co_await waiting;
}

// The evidence collection of one route: started at once, read without waiting, always
// cancelled when the route ends.
struct CapturedRouteEvidence {
    TranscriptionEvidenceCollection collection;

    ~CapturedRouteEvidence() { collection.cancel(); }
    std::optional<VoiceTranscriptionEvidenceValue> gathered() const
    {
        return collection.snapshot ? collection.snapshot->transcriptionEvidence : std::nullopt;
    }
};

} // namespace

QCoro::Task<CapturedAudioRoutes::RouteResult> CapturedAudioRoutes::processCapturedAudio(CapturedAudioInput input)
{
    const auto agent = input.session.agentID ? m_host.expressionAgent(*input.session.agentID) : std::nullopt;
    const auto& operation = input.session.operation;
    const auto route = chooseCapturedAudioRoute(operation, agent);
    switch (route) {
    case CapturedAudioRoute::polishV2WithAgent:
    case CapturedAudioRoute::polishV2WithoutAgent: {
        ExpressionPolishV2Route polish(m_host, m_analysis);
        auto running = polish.run(std::move(input), *operation.writingStyle(),
            route == CapturedAudioRoute::polishV2WithAgent ? agent : std::nullopt);
        co_return co_await running;
    }
    case CapturedAudioRoute::voiceTranslation: {
        auto running = voiceTranslation(std::move(input), *agent);
        co_return co_await running;
    }
    case CapturedAudioRoute::professionalAssistant: {
        auto running = professionalAssistant(std::move(input), *agent);
        co_return co_await running;
    }
    case CapturedAudioRoute::smartReply:
    case CapturedAudioRoute::transcriptTranslation: {
        auto running = transcriptThenText(std::move(input), agent);
        co_return co_await running;
    }
    case CapturedAudioRoute::voiceWorkflowRefused:
        break;
    }
    co_return Unexpected(VoiceRouteError::voiceWorkflowNoCandidates());
}

TranscriptionEvidenceCollection CapturedAudioRoutes::startEvidence(const QString& filePath)
{
    if (!m_evidenceOwner)
        m_evidenceOwner = std::make_shared<QObject>();
    return startImmediateTranscriptionEvidenceCollection(m_evidenceOwner.get(), filePath, m_analysis);
}

QCoro::Task<CapturedAudioRoutes::RouteResult> CapturedAudioRoutes::professionalAssistant(
    CapturedAudioInput input, RouteAgentFacts agent)
{
    if (auto unavailable = m_host.professionalAssistantAvailabilityError(agent))
        co_return Unexpected(*unavailable);
    const CapturedRouteEvidence evidence { startEvidence(input.filePath) };

    auto fetching = m_host.recordingIDToken(input.session, input.cancellation);
    const auto token = co_await fetching;
    if (!token)
        co_return Unexpected(token.error());
    const auto gathered = evidence.gathered();
    if (input.cancellation.isCancelled())
        co_return Unexpected(VoiceRouteError::cancelled());

    FirebaseProAssistantQueryService::AudioQuery query;
    query.filePath = input.filePath;
    query.agentID = agent.id;
    query.idToken = token->token;
    if (agent.origin == ExpressionAgentOrigin::officialAgent) {
        query.officialAgentID = firebaseTrimmedNonEmpty(agent.officialAgentID);
    } else {
        query.targetLanguage = agent.translationTargetLanguage;
        if (!query.targetLanguage)
            query.targetLanguage = outputLanguageOf(agent.inputLanguage);
        if (!query.targetLanguage)
            query.targetLanguage = m_host.preferredAgentOutputLanguage();
    }
    const QDateTime requestStartedAt = m_host.now();
    auto parameters = m_host.officialParameters(agent.id, query.officialAgentID);
    if (!parameters)
        co_return Unexpected(parameters.error());
    const auto client = m_host.proAssistantQueryService();
    if (!client)
        co_return Unexpected(VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartActions)));
    query.officialParameters = *parameters;
    query.transcriptionEvidence = gathered;
    query.debugSTTProviderOverride = capturedRouteDebugOverride(m_host);
    query.interfaceLanguage = m_host.interfaceLanguage();
    query.cancellation = input.cancellation;
    auto querying = client->queryAudio(std::move(query));
    const auto answer = co_await querying;
    if (!answer)
        co_return Unexpected(answer.error());
    const QDateTime respondedAt = m_host.now();
    capturedRouteRecordSuccess(m_host, input.session, requestStartedAt, answer->cloudSTT, gathered);

    auto timing = std::make_shared<PipelineTimingSnapshot>();
    timing->measurementVersion = 4;
    timing->totalDurationSeconds = capturedRouteSeconds(input.sessionStartedAt, respondedAt);
    const auto& serverTiming = answer->timingMilliseconds;
    const auto stt = serverTiming ? capturedRouteMilliseconds(serverTiming->stt) : std::nullopt;
    timing->transcription = stt ? PipelineStepTiming { QStringLiteral("cloud_stt"), *stt }
                                : PipelineStepTiming { QStringLiteral("capture_to_request"),
                                      capturedRouteSeconds(input.sessionStartedAt, requestStartedAt) };
    const auto processing = capturedRouteMilliseconds(VoicePipelineMeasures::backendProcessingMilliseconds(serverTiming));
    timing->rewrite = processing ? PipelineStepTiming { QStringLiteral("process"), *processing }
                                 : PipelineStepTiming { QStringLiteral("request_to_result"),
                                       capturedRouteSeconds(requestStartedAt, respondedAt) };
    timing->cloudSTTProvider = answer->cloudSTT ? answer->cloudSTT->provider : std::nullopt;

    ProcessedCapturedAudioResult result;
    result.transcript = answer->transcript;
    result.output = answer->result;
    result.resultReadyAt = respondedAt;
    result.pipelineTiming = std::move(timing);
    co_return result;
}

QCoro::Task<CapturedAudioRoutes::RouteResult> CapturedAudioRoutes::transcriptThenText(
    CapturedAudioInput input, std::optional<RouteAgentFacts> agent)
{
    const auto& operation = input.session.operation;
    const bool smartReply = operation.kind() == VoiceCaptureOperation::Kind::aiSmartReply;
    const QDateTime requestStartedAt = m_host.now();
    // Only a custom translate-mode assistant steers the text step of a translation.
    std::optional<QUuid> customTranslationAgent;
    if (!smartReply && agent && agent->mode == ExpressionAgentMode::translate && !agent->isBuiltIn)
        customTranslationAgent = agent->id;
    const CapturedRouteEvidence evidence { startEvidence(input.filePath) };

    auto fetching = m_host.recordingIDToken(input.session, input.cancellation);
    const auto token = co_await fetching;
    if (!token)
        co_return Unexpected(token.error());
    const auto gathered = evidence.gathered();
    if (input.cancellation.isCancelled())
        co_return Unexpected(VoiceRouteError::cancelled());

    ExpressionPolishAudioRequest request;
    request.filePath = input.filePath;
    request.idToken = token->token;
    request.profileContext = m_host.profileContextJSON();
    request.audioQualityEstimate = gathered ? gathered->audioQualityEstimate : std::nullopt;
    request.debugSTTProviderOverride = capturedRouteDebugOverride(m_host);
    request.cancellation = input.cancellation;
    auto transcribing = m_host.expressionPolishAudio(std::move(request));
    const auto transcribed = co_await transcribing;
    if (!transcribed)
        co_return Unexpected(VoiceRouteError::transcriptService(transcribed.error()));
    capturedRouteRecordSuccess(m_host, input.session, requestStartedAt, transcribed->cloudSTT, gathered);
    // The plain transcript, never the polished text, feeds the text step.
    const QString text = transcribed->canonicalTranscript.value_or(transcribed->transcript);

    TranscriptTextRoutes texts(m_host);
    auto writing = smartReply ? texts.generateSmartReply(text, *operation.smartReplyStyle())
                              : texts.processTranscript(text, operation, customTranslationAgent);
    const auto written = co_await writing;
    if (!written)
        co_return Unexpected(written.error());
    const QDateTime resultAt = m_host.now();

    auto timing = std::make_shared<PipelineTimingSnapshot>();
    timing->measurementVersion = 4;
    timing->totalDurationSeconds = capturedRouteSeconds(input.sessionStartedAt, resultAt);
    timing->transcription = PipelineStepTiming { QStringLiteral("capture_to_request"),
        capturedRouteSeconds(input.sessionStartedAt, requestStartedAt) };
    timing->rewrite
        = PipelineStepTiming { QStringLiteral("request_to_result"), capturedRouteSeconds(requestStartedAt, resultAt) };

    ProcessedCapturedAudioResult result;
    result.transcript = text;
    result.output = *written;
    result.resultReadyAt = resultAt;
    result.pipelineTiming = std::move(timing);
    co_return result;
}

QCoro::Task<CapturedAudioRoutes::RouteResult> CapturedAudioRoutes::voiceTranslation(
    CapturedAudioInput input, RouteAgentFacts agent)
{
    const TranslationTargetLanguage target = m_host.crossLanguageTargetLanguage(agent);
    const CapturedRouteEvidence evidence { startEvidence(input.filePath) };

    CancellationToken permitCancellation;
    auto permitTask = capturedRoutePermit(m_host.runtimeAdmissionLifecycle(input.session.id), input.session.id, permitCancellation);
    auto fetching = m_host.recordingIDToken(input.session, input.cancellation);
    const auto token = co_await fetching;
    if (!token) {
        permitCancellation.cancel();
        co_await permitTask;
        co_return Unexpected(token.error());
    }
    const auto permit = co_await permitTask;
    if (!permit)
        co_return Unexpected(VoiceRouteError::admission(permit.error()));
    const auto gathered = evidence.gathered();
    if (input.cancellation.isCancelled())
        co_return Unexpected(VoiceRouteError::cancelled());
    const QDateTime requestStartedAt = m_host.now();

    const auto client = m_host.crossLanguageAudioService();
    if (!client)
        co_return Unexpected(VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::crossLanguage)));

    // The card request is registered without a suspension in between, so no other request for
    // the same entry can interleave.
    const QUuid entryID = input.session.id;
    TranslationLearningCards* cards = m_host.translationLearningCards();
    std::optional<TranslationLearningOptions> learningOptions;
    std::shared_ptr<TranslationLearningStream> learningStream;
    std::shared_ptr<const LearningCardTicket> learningTicket;
    if (cards && cards->isEligible()) {
        learningOptions = TranslationLearningOptions { entryID.toString(QUuid::WithoutBraces).toLower(),
            QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), rawValue(target), cards->level(target),
            m_host.interfaceLanguage(), cards->cardFormat(), QStringLiteral("follow_speech") };
        learningStream = cards->makeStream(*learningOptions);
        // Without a stream to carry it no card can come: the translation goes out plain.
        if (learningStream) {
            cards->invalidateRequest({ entryID });
            const LearningCardTicket ticket {
                QUuid::createUuid(), entryID, m_host.agentAccountGeneration(), cards->configurationGeneration()
            };
            cards->storePending(ticket, learningStream);
            learningTicket = std::make_shared<const LearningCardTicket>(ticket);
            cards->setActiveEntryID(entryID);
        } else {
            learningOptions.reset();
        }
    }

    FirebaseCrossLanguageAudioService::Request request;
    request.filePath = input.filePath;
    request.style = agent.translateStyle.value_or(SmartTranslateStyle::colloquial);
    request.targetLanguage = target;
    request.idToken = token->token;
    request.requestID = input.session.id.toString(QUuid::WithoutBraces).toLower();
    request.runtimePermit = *permit;
    request.context = m_host.crossLanguageContext(input.session.deliveryContext);
    request.userProfile = m_host.crossLanguageUserProfile();
    request.transcriptionEvidence = gathered;
    request.debugSTTProviderOverride = capturedRouteDebugOverride(m_host);
    request.learningStream = learningStream;
    request.cancellation = input.cancellation;
    auto translating = client->translate(std::move(request));
    const auto answer = co_await translating;
    if (!answer) {
        // A failed translation leaves no card work behind.
        if (cards && learningTicket)
            cards->invalidateRequest({ entryID });
        if (cards && cards->activeEntryID() == entryID)
            cards->setActiveEntryID(std::nullopt);
        co_return Unexpected(answer.error());
    }
    const QDateTime respondedAt = m_host.now();
    capturedRouteRecordSuccess(m_host, input.session, requestStartedAt, capturedRouteCloudSTT(answer->cloudSTT), gathered);

    ProcessedCapturedAudioResult result;
    result.transcript = answer->canonicalTranscript.value_or(answer->transcript);
    result.output = answer->content;
    result.resultReadyAt = respondedAt;
    result.learningTargetLanguage = target;
    result.learningTicket = learningTicket;
    if (learningStream && learningOptions) {
        result.learningRequest = std::make_shared<const LearningCardRequest>(LearningCardRequest { result.transcript,
            result.output, learningOptions->targetLanguage, learningOptions->level, learningOptions->interfaceLanguage,
            learningOptions->parentID, learningOptions->companionID, learningOptions->explanationLanguage,
            learningOptions->cardFormat });
    }
    VoiceTranslationTimingInputs timing;
    timing.sessionStartedAt = input.sessionStartedAt;
    timing.requestStartedAt = requestStartedAt;
    timing.respondedAt = respondedAt;
    timing.stopRequestedUptime = input.stopRequestedUptime;
    timing.clientTiming = input.clientTiming;
    timing.tokenReadyUptime = token->uptime;
    timing.nowUptime = MonotonicClock::uptimeSeconds();
    timing.internalTestMode = m_host.isInternalTestMode();
    result.pipelineTiming = std::make_shared<const PipelineTimingSnapshot>(voiceTranslationTiming(*answer, timing));
    co_return result;
}

PipelineTimingSnapshot CapturedAudioRoutes::voiceTranslationTiming(
    const FirebaseCrossLanguageAudioResult& response, const VoiceTranslationTimingInputs& inputs)
{
    PipelineTimingSnapshot snapshot;
    snapshot.backendEnvironment = inputs.internalTestMode ? QStringLiteral("test") : QStringLiteral("live");
    snapshot.cloudSTTProvider = response.cloudSTT ? response.cloudSTT->provider : std::nullopt;
    const auto phases = response.timingMilliseconds;
    const auto processing
        = capturedRouteMilliseconds(VoicePipelineMeasures::crossLanguageProcessingMilliseconds(phases));

    if (!inputs.stopRequestedUptime || !inputs.clientTiming) {
        snapshot.measurementVersion = 4;
        snapshot.totalDurationSeconds = capturedRouteSeconds(inputs.sessionStartedAt, inputs.respondedAt);
        const auto stt = phases && phases->contains(QStringLiteral("stt"))
            ? capturedRouteMilliseconds(phases->value(QStringLiteral("stt")))
            : std::nullopt;
        snapshot.transcription = stt ? PipelineStepTiming { QStringLiteral("cloud_stt"), *stt }
                                     : PipelineStepTiming { QStringLiteral("capture_to_request"),
                                           capturedRouteSeconds(inputs.sessionStartedAt, inputs.requestStartedAt) };
        snapshot.rewrite = processing ? PipelineStepTiming { QStringLiteral("translation"), *processing }
                                      : PipelineStepTiming { QStringLiteral("request_to_result"),
                                            capturedRouteSeconds(inputs.requestStartedAt, inputs.respondedAt) };
        return snapshot;
    }

    const double stop = *inputs.stopRequestedUptime;
    const auto offset = [stop](double uptime) { return capturedRouteClamped(uptime - stop); };
    snapshot.measurementVersion = 5;
    const PipelineServerTimingV5 server = PipelineTimingMarks::crossLanguageServerTiming(response);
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
    const auto stt = capturedRouteMilliseconds(server.sttMilliseconds);
    if (stt)
        snapshot.transcription = PipelineStepTiming { QStringLiteral("cloud_stt"), *stt };
    const auto generation = capturedRouteMilliseconds(server.generationMilliseconds);
    if (generation)
        snapshot.rewrite = PipelineStepTiming { QStringLiteral("translation"), *generation };
    snapshot.client = client;
    snapshot.server = server;
    return snapshot;
}

} // namespace venkal
