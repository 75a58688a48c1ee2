#include "dictation/routes/expression_polish_v2_route.h"

#include "audio/diagnostics/voice_preparation_diagnostics.h"
#include "audio/capture/wav_file_writer.h"
#include "dictation/polish/request/expression_polish_context_policy.h"
#include "dictation/routes/captured_audio_routes.h"
#include "dictation/routes/language_contract_rejection.h"
#include "platform/system/tasks/program_pool.h"
#include "tests/dictation/routes/scripted_dictation_routes_host.h"
#include "tests/support/functions/fake_polish_functions.h"
#include "tests/support/fakes/fake_runtime_admission.h"
#include "tests/support/runner/test_wait.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace venkal {
namespace {

using Mode = FirebaseExpressionPolishMode;
using Usage = FirebaseExpressionPolishResultUsage;
using Policy = FirebaseExpressionPolishOutputPolicy;
using ErrorKind = VoiceRouteError::Kind;

// One second of silence at 16 kHz: its duration-only estimate holds 1000 ms.
QString writePolishRouteWav(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(u"take.wav"_qs);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WavFileWriter::header(16000, 1, 32000));
    file.write(QByteArray(32000, '\0'));
    return path;
}

FirebaseExpressionPolishV2Result polishRouteEligibleAnswer()
{
    FirebaseExpressionPolishV2Result answer;
    answer.transcript = u"raw words"_qs;
    answer.result = u"Polished words."_qs;
    answer.promptVersion = u"older_prompt"_qs;
    answer.detectedLanguage = u"en"_qs;
    FirebaseExpressionPolishLanguageContract contract;
    contract.status = u"accepted"_qs;
    contract.deliveryEligible = true;
    contract.effectiveSourceLanguage = u"en"_qs;
    contract.effectiveOutputLanguage = u"en"_qs;
    answer.languageContract = contract;
    answer.timingMS = FirebaseExpressionPolishV2Timing { 300, 200, 900, {}, {}, {}, {} };
    return answer;
}

RouteAgentFacts polishRouteAgent(bool builtIn, QUuid id = QUuid::createUuid())
{
    RouteAgentFacts agent;
    agent.id = id;
    agent.name = u"Editor"_qs;
    agent.mode = ExpressionAgentMode::polish;
    agent.isBuiltIn = builtIn;
    agent.origin = builtIn ? ExpressionAgentOrigin::coreBuiltin : ExpressionAgentOrigin::custom;
    return agent;
}

// An analysis that never finishes on its own: the route must not wait for it, and must stop it
// (a task cancelled before its turn never runs it at all).
struct EndlessPolishRouteAnalysis {
    AudioQualityEstimateTask::Analysis analysis() const
    {
        return [](const QString&, const CancellationToken& token)
                   -> std::optional<FirebaseExpressionPolishAudioQualityEstimate> {
            while (!token.isCancelled())
                QThread::msleep(2);
            return std::nullopt;
        };
    }
    // Every analysis has ended: none is left running or waiting for its turn.
    static bool allEnded() { return programPool()->waitForDone(0); }
};

// A continuous clock that moves a little at every reading, so a loop that waits on it ends.
class SteppingPolishRouteClock final : public AdmissionClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    double uptime() const override { return continuousNow(); }
    double continuousNow() const override { return m_now += 0.01; }
    std::chrono::milliseconds wakeInterval() const override { return std::chrono::milliseconds(1); }

private:
    mutable double m_now = 100;
};

// The route over a scripted hub, the fake admission broker and lifecycle, and a real recording.
struct PolishRouteBench {
    QStringList log;
    testing::FakeRuntimeAdmission admission { log };
    testing::FakeRuntimeAdmissionLifecycle lifecycle { log };
    testing::ScriptedDictationRoutesHost host;
    EndlessPolishRouteAnalysis endless;
    QTemporaryDir dir;
    CapturedAudioInput input;

    PolishRouteBench()
    {
        host.admission = &admission;
        host.lifecycle = &lifecycle;
        host.polish = [](const FirebaseExpressionPolishV2Request&) { return polishRouteEligibleAnswer(); };
        input.filePath = writePolishRouteWav(dir);
        input.session.id = QUuid::createUuid();
        input.session.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
        input.session.dictationMode = DictationMode::enhanced;
        input.sessionStartedAt = host.clockNow.addSecs(-5);
    }

    ExpressionPolishV2Route::RouteResult run(std::optional<RouteAgentFacts> agent = std::nullopt)
    {
        ExpressionPolishV2Route route(host, endless.analysis());
        return testing::resultOf(route.run(input, WritingStyle::casual, std::move(agent)));
    }
};

class ExpressionPolishV2RouteTest : public ::testing::Test, public PolishRouteBench { };

TEST_F(ExpressionPolishV2RouteTest, RequestPlanByUsageAndAssistant)
{
    const QUuid dictationID = ExpressionPolishSourceContextPolicy::builtInDictationAgentID();
    struct Case {
        const char* name;
        Usage usage;
        std::optional<RouteAgentFacts> agent;
        WritingStyle style;
        Mode mode;
        Policy policy;
        bool customPrompt;
        bool sendsDictationMode;
        bool defersContext;
    };
    auto dictationAssistant = polishRouteAgent(true, dictationID);
    auto translatingDictation = dictationAssistant;
    translatingDictation.translationTargetLanguage = TranslationTargetLanguage::japanese;
    const Case cases[] = {
        { "instruction", Usage::internalInstruction, std::nullopt, WritingStyle::casual, Mode::lite, Policy::preserveSource,
            false, false, false },
        { "no assistant", Usage::userVisible, std::nullopt, WritingStyle::concise, Mode::automatic,
            Policy::preserveSource, false, true, false },
        { "dictation assistant", Usage::userVisible, dictationAssistant, WritingStyle::concise, Mode::automatic,
            Policy::preserveSource, false, true, true },
        // A stored translation target makes the request ineligible for inline admission: the
        // service would refuse it with a dictation mode.
        { "dictation assistant with a target", Usage::userVisible, translatingDictation, WritingStyle::casual,
            Mode::automatic, Policy::explicitTarget, false, false, true },
        { "custom concise", Usage::userVisible, polishRouteAgent(false), WritingStyle::concise, Mode::lite,
            Policy::preserveSource, true, false, false },
        { "custom business", Usage::userVisible, polishRouteAgent(false), WritingStyle::business, Mode::pro,
            Policy::preserveSource, true, false, false },
        { "other built-in casual", Usage::userVisible, polishRouteAgent(true), WritingStyle::casual, Mode::pro,
            Policy::preserveSource, false, true, false },
    };
    ExpressionPolishV2Route route(host);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CapturedAudioInput planned = input;
        planned.resultUsage = row.usage;
        planned.session.agentID = row.agent ? std::optional(row.agent->id) : std::nullopt;
        const auto plan = route.plan(planned, row.style, row.agent);
        EXPECT_EQ(plan.request.mode, row.mode);
        EXPECT_EQ(plan.request.outputPolicy, row.policy);
        EXPECT_EQ(plan.request.promptConfiguration.isCustom(), row.customPrompt);
        EXPECT_EQ(plan.request.dictationMode.has_value(), row.sendsDictationMode);
        EXPECT_EQ(plan.defersContext, row.defersContext);
        EXPECT_EQ(plan.request.requestID, plan.request.requestID.toLower());
        EXPECT_FALSE(plan.request.userProfile) << "no protected term, no profile";
    }

    host.protectedTerms = { u"Venkal"_qs };
    EXPECT_EQ(route.plan(input, WritingStyle::casual, std::nullopt).request.userProfile->personalTerms,
        QStringList { u"Venkal"_qs });
}

// A shortened idle time is a test's tool: a release build never takes it, and nothing handed
// makes the wait longer than the default or turns it off.
TEST(ExpressionPolishV2RouteIdleTimeout, OnlyAnInternalTestRunShortensItAndNeverBeyondTheDefault)
{
    struct Case {
        std::optional<QString> handed;
        bool internalTestMode;
        double seconds;
    };
    const double fixed = ExpressionPolishV2Route::kIdleTimeoutSeconds;
    const Case cases[] = {
        { std::nullopt, true, fixed },
        { QStringLiteral("1500"), true, 1.5 },
        { QStringLiteral(" 2000 "), true, 2 },
        { QStringLiteral("1500"), false, fixed },
        { QStringLiteral("0"), true, fixed },
        { QStringLiteral("-5"), true, fixed },
        { QStringLiteral("90001"), true, fixed },
        { QStringLiteral("90000"), true, fixed },
        { QStringLiteral("1.5"), true, fixed },
        { QStringLiteral("soon"), true, fixed },
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ExpressionPolishV2Route::idleTimeoutSeconds(c.handed, c.internalTestMode), c.seconds)
            << (c.handed ? qPrintable(*c.handed) : "(none)") << " in test mode " << c.internalTestMode;
    }
}

TEST_F(ExpressionPolishV2RouteTest, InlineDictationSendsAnAdmittedRequestWithoutWaitingForTheEstimate)
{
    host.diagnostics = std::make_shared<VoicePreparationDiagnostics>();
    host.protectedTerms = { u"Venkal"_qs };
    host.internalTestMode = true;
    const auto result = run();

    ASSERT_TRUE(result) << int(result.error().kind());
    ASSERT_EQ(host.polishRequests.size(), 1);
    const auto& sent = host.polishRequests.first();
    EXPECT_EQ(sent.idToken, u"token-1"_qs);
    EXPECT_FALSE(sent.runtimePermit);
    EXPECT_EQ(sent.inlineAdmission, &admission);
    EXPECT_EQ(sent.admissionGeneration, admission.generation);
    EXPECT_TRUE(sent.admissionPreparationDeadline);
    EXPECT_EQ(sent.preparationDiagnostics, host.diagnostics);
    EXPECT_TRUE(sent.authorityCachedOnly);
    EXPECT_EQ(sent.dictationMode, DictationMode::enhanced);
    ASSERT_TRUE(sent.audioQualityEstimate);
    EXPECT_EQ(sent.audioQualityEstimate->level, u"unknown"_qs);
    EXPECT_EQ(sent.audioQualityEstimate->durationMilliseconds, 1000);
    EXPECT_EQ(admission.joinRequests.size(), 1u);
    EXPECT_TRUE(log.contains(u"validatedSessionPreparation"_qs));
    EXPECT_FALSE(log.contains(u"validatedPermit"_qs)) << "the inline path takes no permit";

    EXPECT_EQ(result->transcript, u"raw words"_qs);
    EXPECT_EQ(result->output, u"Polished words."_qs);
    EXPECT_EQ(result->outputLanguage, TranslationTargetLanguage::english);
    EXPECT_FALSE(result->expressionPolishResponse) << "only the editor prompt's answer is kept whole";
    EXPECT_EQ(result->expressionPolishPersonalVocabularyCount, 1);
    EXPECT_EQ(result->expressionPolishContextIncluded, false);
    EXPECT_EQ(result->pipelineTiming->measurementVersion, 4);
    EXPECT_EQ(host.rememberedLanguages, QStringList { u"en"_qs });

    ASSERT_EQ(host.decisions.size(), 1);
    EXPECT_EQ(host.decisions.first().cloudOutcome, VoiceASRRouteDecision::CloudOutcome::succeeded);
    EXPECT_EQ(host.decisions.first().audioDurationMS, 1000);
    EXPECT_TRUE(testing::waitUntil(&EndlessPolishRouteAnalysis::allEnded, "the estimate is cancelled"));
}

TEST_F(ExpressionPolishV2RouteTest, AssistantWithATargetTakesThePreparedPermitAndKeepsLeadingTerms)
{
    auto agent = polishRouteAgent(false);
    agent.translationTargetLanguage = TranslationTargetLanguage::japanese;
    host.inlineAdmission = false;
    const auto result = run(agent);

    ASSERT_TRUE(result);
    EXPECT_TRUE(log.contains(u"validatedPermit"_qs));
    // A permit still being prepared is waited for 25 ms at most: the request never stalls on it.
    EXPECT_EQ(lifecycle.permitWaitBudgets, std::vector<double> { 0.025 });
    EXPECT_FALSE(log.contains(u"validatedSessionPreparation"_qs));
    EXPECT_TRUE(admission.joinRequests.empty());
    const auto& sent = host.polishRequests.first();
    EXPECT_FALSE(sent.admissionPreparationDeadline);
    EXPECT_FALSE(sent.preparationDiagnostics);
    EXPECT_FALSE(sent.dictationMode);
    EXPECT_EQ(sent.targetLanguage, TranslationTargetLanguage::japanese);
    EXPECT_EQ(result->output, u"[kept]Polished words."_qs);
}

TEST_F(ExpressionPolishV2RouteTest, EveryFailureAfterTheWaitsBeganPublishesOneDecision)
{
    struct Case {
        const char* name;
        std::function<void(PolishRouteBench&)> arrange;
        ErrorKind kind;
        int decisions;
    };
    const Case cases[] = {
        { "cancelled before any wait", [](auto& t) { t.input.cancellation.cancel(); }, ErrorKind::cancelled, 0 },
        { "no token",
            [](auto& t) {
                t.host.recordingTokenError = VoiceRouteError::identity(
                    IdentityOperationError::userAuthenticationRequired());
            },
            ErrorKind::identity, 1 },
        { "account changed after the token",
            [](auto& t) { t.host.onRecordingToken = [&t] { t.host.accountGeneration = QUuid::createUuid(); }; }, ErrorKind::cancelled, 1 },
        { "admission identity changed after the token was taken",
            [](auto& t) {
                t.admission.onJoinPreparedAuthority = [&t](const QUrl&, const QString&) {
                    t.admission.generation = QUuid::createUuid();
                    return AgentRuntimeAdmission::DoneResult(Done {});
                };
            },
            ErrorKind::cancelled, 1 },
        { "join refused",
            [](auto& t) {
                t.admission.onJoinPreparedAuthority = [](const QUrl&, const QString&) {
                    return AgentRuntimeAdmission::DoneResult(Unexpected(RuntimeAdmissionServiceError::server(
                        500, u"runtime_admission_unavailable"_qs)));
                };
            },
            ErrorKind::admission, 1 },
        { "request failed",
            [](auto& t) {
                t.host.polish = [](const FirebaseExpressionPolishV2Request&) {
                    return FirebaseExpressionPolishV2Service::PolishResult(Unexpected(
                        FirebaseExpressionPolishFailure::serviceError(FirebaseBuiltinAgentServiceError::serverError(
                            FirebaseBuiltinAgentServiceKind::expressionPolish, 500, u"overloaded"_qs, std::nullopt))));
                };
            },
            ErrorKind::backend, 1 },
        { "language contract refused",
            [](auto& t) {
                t.host.polish = [](const FirebaseExpressionPolishV2Request&) {
                    auto answer = polishRouteEligibleAnswer();
                    answer.languageContract->deliveryEligible = false;
                    return FirebaseExpressionPolishV2Service::PolishResult(answer);
                };
            },
            ErrorKind::backend, 1 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        PolishRouteBench fresh;
        row.arrange(fresh);
        const auto result = fresh.run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), row.kind);
        ASSERT_EQ(fresh.host.decisions.size(), row.decisions);
        if (row.decisions) {
            EXPECT_EQ(fresh.host.decisions.first().audioDurationMS, 1000) << "the file's duration";
        }
        EXPECT_TRUE(testing::waitUntil(&EndlessPolishRouteAnalysis::allEnded, "the estimate is cancelled"));
    }
}

// The account the program started with, still being read from a slow keyring when the recording
// began, arrives while the token is fetched: the admission's identity moves in the same account
// period, to the account the token is for, and the request goes with it instead of ending.
TEST_F(ExpressionPolishV2RouteTest, AnIdentityThatArrivesWithTheTokenInTheSameAccountPeriodGoesOn)
{
    PolishRouteBench t;
    QUuid arrived;
    t.host.onRecordingToken = [&] { arrived = t.admission.generation = QUuid::createUuid(); };
    const auto result = t.run();
    ASSERT_TRUE(result) << "ended as " << int(result.error().kind());
    ASSERT_EQ(t.host.polishRequests.size(), 1);
    EXPECT_EQ(t.host.polishRequests.first().admissionGeneration, arrived);
}

// The refused token was a lost guest session's, renewed in its place: the account period goes
// on and the admission's identity is the new session's. The recording goes once more, admitted
// anew for that identity (not from the old session's cache).
TEST_F(ExpressionPolishV2RouteTest, ARecordingRefusedForALostGuestSessionGoesOnceMoreUnderTheRenewedOne)
{
    PolishRouteBench t;
    t.host.polish = [&t](const FirebaseExpressionPolishV2Request&) {
        if (t.host.polishRequests.size() > 1)
            return FirebaseExpressionPolishV2Service::PolishResult(polishRouteEligibleAnswer());
        return FirebaseExpressionPolishV2Service::PolishResult(Unexpected(FirebaseExpressionPolishFailure::serviceError(
            FirebaseBuiltinAgentServiceError::serverError(
                FirebaseBuiltinAgentServiceKind::expressionPolish, 401, u"unauthorized"_qs, std::nullopt))));
    };
    QUuid renewed;
    t.host.refreshRejected = [&](const QString& rejected) -> Result<QString, VoiceRouteError> {
        renewed = t.admission.generation = QUuid::createUuid();
        return rejected + u"-renewed"_qs;
    };
    const auto result = t.run();
    ASSERT_TRUE(result) << result.error().message(InterfaceLanguage::english).toStdString();
    ASSERT_EQ(t.host.polishRequests.size(), 2);
    EXPECT_TRUE(t.host.polishRequests.first().authorityCachedOnly);
    EXPECT_EQ(t.host.polishRequests.last().idToken, t.host.polishRequests.first().idToken + u"-renewed"_qs);
    EXPECT_EQ(t.host.polishRequests.last().admissionGeneration, renewed);
    EXPECT_FALSE(t.host.polishRequests.last().authorityCachedOnly);
}

TEST_F(ExpressionPolishV2RouteTest, LanguageContractRefusalIsThe422WithItsDetail)
{
    host.polish = [](const FirebaseExpressionPolishV2Request&) {
        auto answer = polishRouteEligibleAnswer();
        answer.languageContract->status = u"rejected"_qs;
        return FirebaseExpressionPolishV2Service::PolishResult(answer);
    };
    const auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().backendError(), languageContractRejection());
    EXPECT_EQ(host.decisions.first().cloudOutcome, VoiceASRRouteDecision::CloudOutcome::failed);
}

TEST_F(ExpressionPolishV2RouteTest, SupersededJoinsPauseBetweenRoundsAndEndAtTheDeadline)
{
    const auto clock = std::make_shared<SteppingPolishRouteClock>();
    host.clock = clock;
    std::vector<double> joinedAt;
    admission.onJoinPreparedAuthority = [&](const QUrl&, const QString&) {
        joinedAt.push_back(clock->continuousNow());
        return AgentRuntimeAdmission::DoneResult(Unexpected(RuntimeAdmissionServiceError::superseded()));
    };
    const auto result = run();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::timedOut);
    ASSERT_GT(joinedAt.size(), 2u);
    for (size_t i = 1; i < joinedAt.size(); ++i)
        EXPECT_GE(joinedAt[i] - joinedAt[i - 1], ExpressionPolishV2Route::kJoinRetryPauseSeconds) << "round " << i;
    EXPECT_LE(joinedAt.back() - joinedAt.front(), ExpressionPolishV2Route::kJoinDeadlineSeconds);
    // Every round joins with a fresh token.
    EXPECT_EQ(host.recordingTokenRequests, int(joinedAt.size()));
    EXPECT_EQ(admission.joinRequests.back().second, u"token-%1"_qs.arg(joinedAt.size()));
    EXPECT_TRUE(host.polishRequests.isEmpty());
    ASSERT_EQ(host.decisions.size(), 1);
    EXPECT_EQ(host.decisions.first().audioDurationMS, 1000);
}

TEST_F(ExpressionPolishV2RouteTest, TimingVersionFollowsTheStopUptimeAndClampsAtZero)
{
    ExpressionPolishV2Route::TimingInputs inputs;
    inputs.sessionStartedAt = host.clockNow;
    inputs.requestStartedAt = host.clockNow.addSecs(-3); // a clock step backwards
    inputs.resultReadyAt = host.clockNow.addSecs(2);
    auto answer = polishRouteEligibleAnswer();
    answer.timingMS.reset();

    const auto v4 = ExpressionPolishV2Route::timingSnapshot(answer, inputs);
    EXPECT_EQ(v4.measurementVersion, 4);
    EXPECT_EQ(v4.transcription, (PipelineStepTiming { u"capture_to_request"_qs, 0 }));
    EXPECT_EQ(v4.rewrite, (PipelineStepTiming { u"request_to_result"_qs, 5 }));
    EXPECT_EQ(v4.totalDurationSeconds, 2);
    EXPECT_FALSE(v4.client);

    inputs.stopRequestedUptime = 50;
    inputs.clientTiming = PipelineClientTimingV5 {};
    inputs.clientTiming->recorderStoppedOffsetSeconds = 0.25;
    inputs.tokenReadyUptime = 49; // before the stop
    inputs.nowUptime = 51.5;
    const auto v5 = ExpressionPolishV2Route::timingSnapshot(answer, inputs);
    EXPECT_EQ(v5.measurementVersion, 5);
    EXPECT_FALSE(v5.transcription);
    EXPECT_FALSE(v5.rewrite);
    ASSERT_TRUE(v5.client);
    EXPECT_EQ(v5.client->authTokenReadyOffsetSeconds, 0);
    EXPECT_EQ(v5.client->recorderStoppedOffsetSeconds, 0.25);
    EXPECT_FALSE(v5.client->responseDecodedOffsetSeconds);
    EXPECT_DOUBLE_EQ(v5.totalDurationSeconds, 1.5);

    answer = polishRouteEligibleAnswer();
    answer.clientTiming = PipelineNetworkTimingMarkers {};
    answer.clientTiming->responseReceivedUptime = 50.75;
    answer.clientTiming->responseDecodedUptime = 51;
    const auto marked = ExpressionPolishV2Route::timingSnapshot(answer, inputs);
    EXPECT_EQ(marked.transcription, (PipelineStepTiming { u"cloud_stt"_qs, 0.3 }));
    EXPECT_EQ(marked.rewrite, (PipelineStepTiming { u"text_polish"_qs, 0.2 }));
    EXPECT_DOUBLE_EQ(marked.totalDurationSeconds, 1);
    EXPECT_EQ(marked.server->generationMilliseconds, 200);
}

TEST_F(ExpressionPolishV2RouteTest, DispatcherSendsDictationThroughPolishAndRefusesWorkflows)
{
    auto reply = polishRouteAgent(false);
    reply.mode = ExpressionAgentMode::reply;
    host.agents.insert(reply.id, reply);
    input.session.agentID = reply.id;
    CapturedAudioRoutes routes(host, endless.analysis());
    const auto dictated = testing::resultOf(routes.processCapturedAudio(input));
    ASSERT_TRUE(dictated);
    EXPECT_FALSE(host.polishRequests.first().promptConfiguration.isCustom()) << "a reply assistant is not used";

    input.session.operation = VoiceCaptureOperation::voiceWorkflow();
    const auto refused = testing::resultOf(routes.processCapturedAudio(input));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::voiceWorkflowNoCandidates);
    EXPECT_EQ(host.polishRequests.size(), 1);
}

// The route with the real polish client against the test backend's polish function.
TEST(ExpressionPolishV2RouteAgainstBackendTest, DictationsReachTheFunctionAndComeBackChecked)
{
    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    testing::FakePolishFunctions functions { backend };
    backend.acceptIDToken(u"token-1"_qs, u"account-1"_qs);
    FirebaseExpressionPolishV2ServiceOptions options;
    options.origins = BackendOrigins { backend.origin().toString(), QString() };
    options.internalTestMode = [] { return false; };
    options.installationIdentifier = [] { return u"install-1"_qs; };
    FirebaseExpressionPolishV2Service service(&network, 0, std::nullopt, std::move(options));

    auto translating = polishRouteAgent(false);
    translating.translationTargetLanguage = TranslationTargetLanguage::japanese;
    struct Case {
        const char* name;
        QString scenario;
        std::optional<RouteAgentFacts> agent;
        bool delivered;
        bool sendsDictationMode;
    };
    const Case cases[] = {
        { "plain dictation", u"ok"_qs, std::nullopt, true, true },
        // Carrying the recording's mode here would make the function refuse every dictation.
        { "assistant with a stored target", u"ok"_qs, translating, true, false },
        { "language contract refused", u"legacy_rejected"_qs, std::nullopt, false, true },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        PolishRouteBench bench;
        bench.host.admission = nullptr; // the direct upload
        bench.host.lifecycle = nullptr;
        bench.host.inlineAdmission = !row.agent;
        bench.host.polishService = &service;
        ASSERT_TRUE(functions.setScenario(row.scenario));
        functions.clearRequests();

        const auto result = bench.run(row.agent);
        ASSERT_EQ(functions.requests().size(), 1);
        EXPECT_EQ(functions.requests().first().partNames.contains(u"dictation_mode"_qs), row.sendsDictationMode)
            << functions.requests().first().partNames.join(u","_qs).toStdString();
        EXPECT_TRUE(functions.problems().isEmpty()) << functions.problems().join(u"; "_qs).toStdString();
        ASSERT_EQ(bench.host.decisions.size(), 1);
        if (row.delivered) {
            ASSERT_TRUE(result) << result.error().message(InterfaceLanguage::english).toStdString();
            EXPECT_EQ(result->transcript, functions.transcript);
            EXPECT_EQ(bench.host.decisions.first().cloudOutcome, VoiceASRRouteDecision::CloudOutcome::succeeded);
        } else {
            // Refused by the client's own contract check or by the route's: nothing is delivered.
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind(), ErrorKind::backend);
            EXPECT_EQ(bench.host.decisions.first().cloudOutcome, VoiceASRRouteDecision::CloudOutcome::failed);
        }
    }
}

// A backend that forgot the session (restarted on the same origins) refuses the recording's
// token: the token front's recovery brings a fresh one and the recording goes once more.
TEST(ExpressionPolishV2RouteAgainstBackendTest, ARefusedTokenIsRecoveredAndTheRecordingSentOnceMore)
{
    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    testing::FakePolishFunctions functions { backend };
    FirebaseExpressionPolishV2ServiceOptions options;
    options.origins = BackendOrigins { backend.origin().toString(), QString() };
    options.internalTestMode = [] { return false; };
    options.installationIdentifier = [] { return u"install-1"_qs; };
    FirebaseExpressionPolishV2Service service(&network, 0, std::nullopt, std::move(options));
    const auto bench = [&service] {
        auto made = std::make_unique<PolishRouteBench>();
        made->host.admission = nullptr;
        made->host.lifecycle = nullptr;
        made->host.inlineAdmission = true;
        made->host.polishService = &service;
        return made;
    };
    const IdentityOperationError refused = IdentityOperationError::userAuthenticationRequired();
    struct Case {
        const char* name;
        bool freshTokenAccepted;
        std::optional<Result<QString, VoiceRouteError>> recovery; // none: the host's fresh token
        int requests;
        bool delivered;
    };
    const Case cases[] = {
        { "the fresh token is taken", true, std::nullopt, 2, true },
        { "the fresh token is refused as well", false, std::nullopt, 2, false },
        { "the recovery brings the same token", true, Result<QString, VoiceRouteError>(u"token-1"_qs), 1, false },
        { "the recovery fails", true, Result<QString, VoiceRouteError>(Unexpected(VoiceRouteError::identity(refused))), 1, false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        backend.forgetSessions();
        if (row.freshTokenAccepted)
            backend.acceptIDToken(u"token-1-fresh"_qs, u"account-1"_qs);
        functions.clearRequests();
        const auto rig = bench();
        if (row.recovery)
            rig->host.refreshRejected = [recovery = *row.recovery](const QString&) { return recovery; };

        const auto result = rig->run();
        EXPECT_EQ(rig->host.rejectedTokens, QStringList { u"token-1"_qs });
        EXPECT_EQ(rig->host.polishRequests.size(), row.requests);
        ASSERT_EQ(rig->host.decisions.size(), 1) << "one decision for the dictation, retried or not";
        if (row.delivered) {
            ASSERT_TRUE(result) << result.error().message(InterfaceLanguage::english).toStdString();
            EXPECT_EQ(result->transcript, functions.transcript);
            EXPECT_EQ(rig->host.polishRequests.last().idToken, u"token-1-fresh"_qs);
        } else {
            ASSERT_FALSE(result);
            EXPECT_TRUE(result.error().isBearerRejection()) << "the refusal is the answer";
        }
    }

    // The account changing while the token was recovered ends the dictation as cancelled.
    backend.forgetSessions();
    const auto moved = bench();
    moved->host.refreshRejected = [&moved](const QString& rejected) -> Result<QString, VoiceRouteError> {
        moved->host.accountGeneration = QUuid::createUuid();
        return rejected + u"-fresh"_qs;
    };
    const auto cancelled = moved->run();
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancellation());
}

} // namespace
} // namespace venkal
