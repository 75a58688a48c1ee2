#include "dictation/routes/captured_audio_routes.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/storage/raw_value_enum.h"
#include "tests/dictation/routes/scripted_dictation_routes_host.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using L = TranslationTargetLanguage;

// No analysis at all: the evidence stays empty, and no file is read.
std::optional<FirebaseExpressionPolishAudioQualityEstimate> noCapturedRouteAnalysis(
    const QString&, const CancellationToken&)
{
    return std::nullopt;
}

RouteAgentFacts capturedRouteAgent(ExpressionAgentMode mode, ExpressionAgentOrigin origin, bool builtIn = false,
    QUuid id = QUuid::createUuid())
{
    RouteAgentFacts agent;
    agent.id = id;
    agent.name = u"Helper"_qs;
    agent.mode = mode;
    agent.origin = origin;
    agent.isBuiltIn = builtIn;
    return agent;
}

// The learning-card lifecycle, recording what the route asked of it.
class ScriptedLearningCards final : public TranslationLearningCards {
public:
    bool eligible = true;
    QList<QSet<QUuid>> invalidated;
    QList<LearningCardTicket> pending;
    std::optional<QUuid> active;
    QUuid generation = QUuid::createUuid();
    // An opaque handle: the route only passes the stream on.
    std::shared_ptr<int> streamOwner = std::make_shared<int>(0);
    std::shared_ptr<TranslationLearningStream> stream { streamOwner,
        reinterpret_cast<TranslationLearningStream*>(streamOwner.get()) };

    bool isEligible() const override { return eligible; }
    QString level(TranslationTargetLanguage) const override { return u"intermediate"_qs; }
    std::optional<QString> cardFormat() const override { return u"compact"_qs; }
    std::shared_ptr<TranslationLearningStream> makeStream(const TranslationLearningOptions&) override { return stream; }
    QUuid configurationGeneration() const override { return generation; }
    void invalidateRequest(const QSet<QUuid>& entryIDs) override { invalidated.append(entryIDs); }
    void storePending(const LearningCardTicket& ticket, std::shared_ptr<TranslationLearningStream>) override
    {
        pending.append(ticket);
    }
    std::optional<QUuid> activeEntryID() const override { return active; }
    void setActiveEntryID(const std::optional<QUuid>& entryID) override { active = entryID; }
};

class CapturedAudioRoutesTest : public ::testing::Test {
protected:
    testing::ScriptedDictationRoutesHost host;
    CapturedAudioInput input;

    CapturedAudioRoutesTest()
    {
        input.filePath = u"/nonexistent/take.wav"_qs;
        input.session.id = QUuid::createUuid();
        input.sessionStartedAt = host.clockNow.addSecs(-4);
    }

    CapturedAudioRoutes::RouteResult process(VoiceCaptureOperation operation, std::optional<RouteAgentFacts> agent)
    {
        input.session.operation = operation;
        input.session.agentID.reset();
        if (agent) {
            host.agents.insert(agent->id, *agent);
            input.session.agentID = agent->id;
        }
        CapturedAudioRoutes routes(host, &noCapturedRouteAnalysis);
        return testing::resultOf(routes.processCapturedAudio(input));
    }
};

TEST_F(CapturedAudioRoutesTest, EachRouteReachesItsClientAndPublishesOneDecision)
{
    const auto voiceTranslation = capturedRouteAgent(ExpressionAgentMode::translate, ExpressionAgentOrigin::coreBuiltin,
        true, built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage));
    auto customTranslator = capturedRouteAgent(ExpressionAgentMode::translate, ExpressionAgentOrigin::custom);
    struct Case {
        const char* name;
        VoiceCaptureOperation operation;
        std::optional<RouteAgentFacts> agent;
        QString transcript;
        QString output;
        std::function<int(const testing::ScriptedDictationRoutesHost&)> calls;
    };
    const Case cases[] = {
        { "smart reply", VoiceCaptureOperation::aiSmartReply(SmartReplyStyle::business), std::nullopt,
            u"canonical words"_qs, u"reply"_qs, [](const auto& h) { return int(h.replies->requests.size()); } },
        { "translation without an assistant", VoiceCaptureOperation::aiTranslation(L::english), std::nullopt,
            u"canonical words"_qs, u"translated"_qs, [](const auto& h) { return int(h.translations->payloads.size()); } },
        { "translation with a custom translator", VoiceCaptureOperation::aiTranslation(L::english), customTranslator,
            u"canonical words"_qs, u"translated"_qs, [](const auto& h) { return int(h.translations->payloads.size()); } },
        { "built-in voice translation", VoiceCaptureOperation::aiTranslation(L::english), voiceTranslation,
            u"spoken"_qs, u"translated"_qs, [](const auto& h) { return int(h.crossLanguage->requests.size()); } },
        { "official assistant", VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual),
            capturedRouteAgent(ExpressionAgentMode::polish, ExpressionAgentOrigin::officialAgent), u"question"_qs,
            u"answer"_qs, [](const auto& h) { return int(h.queries->audioQueries.size()); } },
        { "write-mode assistant", VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual),
            capturedRouteAgent(ExpressionAgentMode::write, ExpressionAgentOrigin::custom), u"question"_qs, u"answer"_qs,
            [](const auto& h) { return int(h.queries->audioQueries.size()); } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        host.decisions.clear();
        host.reservedDecisions.clear();
        auto transcribed = *host.transcript;
        transcribed.canonicalTranscript = u"canonical words"_qs;
        host.transcript = transcribed;
        const int before = row.calls(host);

        const auto result = process(row.operation, row.agent);
        ASSERT_TRUE(result) << int(result.error().kind());
        EXPECT_EQ(result->transcript, row.transcript);
        EXPECT_EQ(result->output, row.output);
        EXPECT_EQ(row.calls(host), before + 1);
        EXPECT_EQ(result->pipelineTiming->measurementVersion, 4);
        EXPECT_EQ(host.decisions.size(), 1);
    }

    // The voice translation takes its target from the assistant, never from the operation.
    const auto& sent = host.crossLanguage->requests.last();
    EXPECT_EQ(sent.targetLanguage, host.crossLanguageTarget);
    EXPECT_EQ(sent.requestID, input.session.id.toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(sent.style, SmartTranslateStyle::colloquial);
    // The text step of the custom translator is the assistant's own run.
    EXPECT_EQ(host.translations->payloads[0].promptType, u"buildin"_qs);
    EXPECT_EQ(host.translations->payloads[1].promptType, u"custom"_qs);
}

TEST_F(CapturedAudioRoutesTest, RefusalsAndEmptySlotsStartNothing)
{
    auto preparing = capturedRouteAgent(ExpressionAgentMode::write, ExpressionAgentOrigin::custom);
    host.availability = [](const RouteAgentFacts& agent) {
        return std::optional(VoiceRouteError::professionalAssistantPreparing(agent.name));
    };
    const auto refused = process(VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), preparing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), VoiceRouteError::Kind::professionalAssistantPreparing);
    EXPECT_EQ(host.recordingTokenRequests, 0);

    const auto workflow = process(VoiceCaptureOperation::voiceWorkflow(), std::nullopt);
    ASSERT_FALSE(workflow);
    EXPECT_EQ(workflow.error().kind(), VoiceRouteError::Kind::voiceWorkflowNoCandidates);
    EXPECT_EQ(host.recordingTokenRequests, 0);

    host.clientsMade = false;
    const auto voiceTranslation = capturedRouteAgent(ExpressionAgentMode::translate, ExpressionAgentOrigin::coreBuiltin,
        true, built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage));
    const auto missing = process(VoiceCaptureOperation::aiTranslation(L::english), voiceTranslation);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().backendError(),
        FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::crossLanguage));
    EXPECT_TRUE(host.decisions.isEmpty());

    host.clientsMade = true;
    host.transcript = ExpressionPolishAudioService::AudioResult(Unexpected(ExpressionPolishAudioFailure {
        ExpressionPolishAudioServiceError::serverError(500, u"down"_qs, std::nullopt), std::nullopt }));
    const auto failed = process(VoiceCaptureOperation::aiSmartReply(SmartReplyStyle::highEQ), std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().transcriptServiceError()->statusCode(), 500);
    EXPECT_TRUE(host.replies->requests.isEmpty());
}

TEST_F(CapturedAudioRoutesTest, VoiceTranslationTimingWithoutServerMarks)
{
    FirebaseCrossLanguageAudioResult answer;
    answer.timingMilliseconds = QHash<QString, qint64> { { u"stt"_qs, 400 }, { u"total"_qs, 650 } };
    CapturedAudioRoutes::VoiceTranslationTimingInputs inputs;
    inputs.sessionStartedAt = host.clockNow;
    inputs.requestStartedAt = host.clockNow.addSecs(1);
    inputs.respondedAt = host.clockNow.addSecs(3);

    const auto v4 = CapturedAudioRoutes::voiceTranslationTiming(answer, inputs);
    EXPECT_EQ(v4.measurementVersion, 4);
    EXPECT_EQ(v4.transcription, (PipelineStepTiming { u"cloud_stt"_qs, 0.4 }));
    EXPECT_EQ(v4.rewrite, (PipelineStepTiming { u"translation"_qs, 0.25 }));
    EXPECT_EQ(v4.totalDurationSeconds, 3);

    inputs.stopRequestedUptime = 10;
    inputs.clientTiming = PipelineClientTimingV5 {};
    inputs.tokenReadyUptime = 10.5;
    inputs.nowUptime = 12;
    const auto v5 = CapturedAudioRoutes::voiceTranslationTiming(answer, inputs);
    EXPECT_EQ(v5.measurementVersion, 5);
    EXPECT_EQ(v5.client->authTokenReadyOffsetSeconds, 0.5);
    EXPECT_FALSE(v5.client->responseDecodedOffsetSeconds);
    EXPECT_FALSE(v5.client->uploadStartedOffsetSeconds);
    EXPECT_EQ(v5.totalDurationSeconds, 2) << "measured up to the moment the result is built";
    EXPECT_EQ(v5.server->sttMilliseconds, 400);
}

TEST_F(CapturedAudioRoutesTest, VoiceTranslationOpensALearningCardAndDropsItWhenTheTranslationFails)
{
    const auto voiceTranslation = capturedRouteAgent(ExpressionAgentMode::translate, ExpressionAgentOrigin::coreBuiltin,
        true, built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage));
    const QUuid entry = input.session.id;
    ScriptedLearningCards cards;
    host.learningCards = &cards;

    const auto delivered = process(VoiceCaptureOperation::aiTranslation(L::english), voiceTranslation);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(host.crossLanguage->requests.last().learningStream, cards.stream);
    ASSERT_EQ(cards.pending.size(), 1);
    EXPECT_EQ(cards.pending.first().entryID, entry);
    EXPECT_EQ(cards.pending.first().accountGeneration, host.accountGeneration);
    EXPECT_EQ(cards.pending.first().configurationGeneration, cards.generation);
    EXPECT_EQ(cards.invalidated, (QList<QSet<QUuid>> { { entry } })) << "earlier card work of the entry is dropped";
    EXPECT_EQ(cards.active, entry);
    ASSERT_TRUE(delivered->learningTicket);
    EXPECT_EQ(*delivered->learningTicket, cards.pending.first());
    ASSERT_TRUE(delivered->learningRequest);
    EXPECT_EQ(delivered->learningRequest->sourceText, u"spoken"_qs);
    EXPECT_EQ(delivered->learningRequest->translationText, u"translated"_qs);
    EXPECT_EQ(delivered->learningRequest->targetLanguage, rawValue(host.crossLanguageTarget));
    EXPECT_EQ(delivered->learningRequest->parentValueDeliveryID, entry.toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(delivered->learningRequest->explanationLanguage, u"follow_speech"_qs);

    host.crossLanguage->answer = Unexpected(VoiceRouteError::network(u"reset"_qs));
    const auto failed = process(VoiceCaptureOperation::aiTranslation(L::english), voiceTranslation);
    ASSERT_FALSE(failed);
    EXPECT_EQ(cards.invalidated.size(), 3) << "registered, then dropped on the failure";
    EXPECT_FALSE(cards.active);

    cards.eligible = false;
    host.crossLanguage->answer = FirebaseCrossLanguageAudioResult { u"translated"_qs, u"spoken"_qs, {}, {}, {}, {}, {},
        {}, {}, {}, {}, {} };
    const auto plain = process(VoiceCaptureOperation::aiTranslation(L::english), voiceTranslation);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->learningTicket);
    EXPECT_FALSE(plain->learningRequest);
    EXPECT_EQ(plain->learningTargetLanguage, host.crossLanguageTarget);
    EXPECT_FALSE(host.crossLanguage->requests.last().learningStream);
}

} // namespace
} // namespace venkal
