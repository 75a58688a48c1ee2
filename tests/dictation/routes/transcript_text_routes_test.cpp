#include "dictation/routes/transcript_text_routes.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "tests/dictation/routes/scripted_dictation_routes_host.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <utility>

namespace venkal {
namespace {

using M = ExpressionAgentMode;
using O = ExpressionAgentOrigin;
using L = TranslationTargetLanguage;
using Text = TranscriptTextRoutes::TextResult;

RouteAgentFacts textAgent(M mode, O origin, bool builtIn = false, QUuid id = QUuid::createUuid())
{
    RouteAgentFacts agent;
    agent.id = id;
    agent.name = u"Helper"_qs;
    agent.mode = mode;
    agent.origin = origin;
    agent.isBuiltIn = builtIn;
    return agent;
}

class TranscriptTextRoutesTest : public ::testing::Test {
protected:
    testing::ScriptedDictationRoutesHost host;
    TranscriptTextRoutes routes { host };

    Text run(QCoro::Task<Text> task) { return testing::resultOf(task); }
    Text runAgent(const RouteAgentFacts& agent, const QString& transcript)
    {
        return run(routes.runExpressionAgent(agent, transcript));
    }
};

TEST_F(TranscriptTextRoutesTest, OperationsWithoutAnAssistant)
{
    const Text refused = run(routes.processTranscript(u"hi"_qs, VoiceCaptureOperation::voiceWorkflow(), std::nullopt));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), VoiceRouteError::Kind::voiceWorkflowNoCandidates);
    EXPECT_EQ(refused.error().message(InterfaceLanguage::english), u"No suitable destination matched this voice input."_qs);
    EXPECT_EQ(host.statusMessage, u"idle"_qs);

    // The identifier of a deleted assistant: the operation's own route.
    host.replies->answer = FirebaseSmartReplyResult { { u"first"_qs, u"second"_qs }, {}, {} };
    const Text reply = run(routes.processTranscript(
        u" question \n"_qs, VoiceCaptureOperation::aiSmartReply(SmartReplyStyle::business), QUuid::createUuid()));
    EXPECT_EQ(reply.valueOr({}), u"first"_qs);
    EXPECT_EQ(host.statusMessage, u"processing"_qs);
    ASSERT_EQ(host.replies->requests.size(), 1);
    const auto& request = host.replies->requests.first();
    EXPECT_EQ(request.question, u"question"_qs);
    EXPECT_EQ(request.style, SmartReplyStyle::business);
    EXPECT_EQ(request.candidateCount, 1);
    EXPECT_EQ(request.idToken, u"token-1"_qs);
    EXPECT_FALSE(request.promptConfiguration.isCustom());

    host.preferred = L::german;
    EXPECT_EQ(run(routes.processTranscript(
                  u"Hallo"_qs, VoiceCaptureOperation::aiTranslation(L::french), std::nullopt))
                  .valueOr({}),
        u"translated"_qs);
    ASSERT_EQ(host.translations->payloads.size(), 1);
    const auto& payload = host.translations->payloads.first();
    EXPECT_EQ(payload.targetLanguage, u"french"_qs);
    EXPECT_EQ(payload.style, u"concise"_qs);
    EXPECT_EQ(payload.promptType, u"buildin"_qs);
    EXPECT_EQ(payload.prompt, std::nullopt);
    EXPECT_EQ(payload.action, u"translate"_qs);
    EXPECT_EQ(payload.flowKind, u"ai_input_flow"_qs);
}

TEST_F(TranscriptTextRoutesTest, SmartReplyEdges)
{
    host.replies->answer = FirebaseSmartReplyResult {};
    const Text empty = run(routes.generateSmartReply(u"   "_qs, SmartReplyStyle::highEQ));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind(), VoiceRouteError::Kind::emptyOutput);
    EXPECT_EQ(host.replies->requests.first().question, QString());

    host.token = Unexpected { VoiceRouteError::identity(IdentityOperationError::timedOut()) };
    const Text noToken = run(routes.generateSmartReply(u"q"_qs, SmartReplyStyle::highEQ));
    ASSERT_FALSE(noToken);
    EXPECT_EQ(noToken.error().kind(), VoiceRouteError::Kind::identity);
    EXPECT_EQ(host.replies->requests.size(), 1);

    // No client made yet: the smart reply service's missing address.
    host.token = QString(u"t"_qs);
    host.clientsMade = false;
    const Text noClient = run(routes.generateSmartReply(u"q"_qs, SmartReplyStyle::highEQ));
    ASSERT_FALSE(noClient);
    EXPECT_EQ(noClient.error().backendError(),
        FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartReply));
}

TEST_F(TranscriptTextRoutesTest, LocalRewriteKeepsLinesOnlyForBusiness)
{
    const QString transcript = u"第一点预算，第二点时间"_qs;
    EXPECT_EQ(run(routes.rewriteVoiceInput(transcript, WritingStyle::business)).valueOr({}), u"第一点预算\n第二点时间"_qs);
    EXPECT_EQ(run(routes.rewriteVoiceInput(transcript, WritingStyle::casual)).valueOr({}), u"第一点预算，第二点时间"_qs);
    const Text nothing = run(routes.rewriteVoiceInput(u"嗯，呃"_qs, WritingStyle::concise));
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().kind(), VoiceRouteError::Kind::emptyOutput);
    EXPECT_EQ(host.tokenRequests, 0);
}

TEST_F(TranscriptTextRoutesTest, AssistantRunsSendTheirRequests)
{
    // A custom translator without a style keeps the register and sends its own prompt, trimmed.
    auto translator = textAgent(M::translate, O::custom);
    translator.translationTargetLanguage = L::korean;
    EXPECT_EQ(runAgent(translator, u" text "_qs).valueOr({}), u"translated"_qs);
    auto payload = host.translations->payloads.takeLast();
    EXPECT_EQ(payload.text, u" text "_qs);
    EXPECT_EQ(payload.style, u"preserve"_qs);
    EXPECT_EQ(payload.promptType, u"custom"_qs);
    EXPECT_EQ(payload.prompt, u"voice prompt"_qs);
    EXPECT_EQ(payload.targetLanguage, u"korean"_qs);

    // The built-in voice translator: smart translate, built-in prompt, default style.
    const auto voiceTranslator = textAgent(M::translate, O::coreBuiltin, true,
        built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage));
    EXPECT_TRUE(runAgent(voiceTranslator, u"text"_qs));
    payload = host.translations->payloads.takeLast();
    EXPECT_EQ(payload.style, u"concise"_qs);
    EXPECT_EQ(payload.promptType, u"buildin"_qs);
    EXPECT_EQ(payload.prompt, std::nullopt);
    EXPECT_EQ(payload.targetLanguage, u"japanese"_qs);

    // Reply candidates by origin; the first reply is taken every time. Only an assistant that
    // is not built in sends its own prompt, trimmed.
    const std::optional<QString> ownPrompt = std::exchange(host.replyPrompt, u"  Be brief.  "_qs);
    FirebaseSmartReplyResult candidates;
    candidates.replies = QStringList { u"one"_qs, u"two"_qs, u"three"_qs };
    host.replies->answer = candidates;
    const std::pair<RouteAgentFacts, int> replyAgents[] = {
        { textAgent(M::reply, O::coreBuiltin, true), 3 },
        { textAgent(M::reply, O::officialMarket), 3 },
        { textAgent(M::reply, O::custom), 1 },
    };
    for (const auto& [agent, count] : replyAgents) {
        const Text reply = runAgent(agent, u" hi "_qs);
        ASSERT_TRUE(reply) << int(reply.error().kind());
        EXPECT_EQ(*reply, u"one"_qs);
        const auto request = host.replies->requests.takeLast();
        EXPECT_EQ(request.candidateCount, count);
        EXPECT_EQ(request.promptConfiguration.isCustom(), !agent.isBuiltIn);
        EXPECT_EQ(request.promptConfiguration.promptValue(),
            agent.isBuiltIn ? std::nullopt : std::optional<QString>(u"Be brief."_qs));
        EXPECT_EQ(request.style, SmartReplyStyle::highEQ);
        EXPECT_EQ(request.question, u"hi"_qs);
    }
    host.replyPrompt = ownPrompt;

    // An official smart-processing assistant asks the professional service, without a target.
    auto official = textAgent(M::smartProcessing, O::officialAgent);
    official.officialAgentID = u"  official-7 "_qs;
    official.translationTargetLanguage = L::french;
    host.language = InterfaceLanguage::german;
    EXPECT_EQ(runAgent(official, u" ask "_qs).valueOr({}), u"answer"_qs);
    ASSERT_EQ(host.queries->queries.size(), 1);
    const auto query = host.queries->queries.first();
    EXPECT_EQ(query.question, u" ask "_qs);
    EXPECT_EQ(query.targetLanguage, std::nullopt);
    EXPECT_EQ(query.officialAgentID, u"official-7"_qs);
    EXPECT_EQ(query.interfaceLanguage, InterfaceLanguage::german);
    EXPECT_TRUE(host.translations->payloads.isEmpty());

    // A custom workflow assistant has no route.
    const Text workflow = runAgent(textAgent(M::workflow, O::custom), u"go"_qs);
    ASSERT_FALSE(workflow);
    EXPECT_EQ(workflow.error().kind(), VoiceRouteError::Kind::emptyOutput);
}

TEST_F(TranscriptTextRoutesTest, PolishAssistantsFallBackLocally)
{
    // A custom polish assistant needs no network and keeps a leading protected term.
    const auto custom = textAgent(M::polish, O::custom);
    EXPECT_EQ(runAgent(custom, u"嗯，我们明天开会"_qs).valueOr({}), u"[kept]我们明天开会"_qs);
    EXPECT_EQ(host.tokenRequests, 0);
    EXPECT_EQ(host.statusMessage, u"idle"_qs);

    // Only fillers: nothing to fall back to, the status line stays.
    const Text fillers = runAgent(custom, u"嗯，呃"_qs);
    ASSERT_FALSE(fillers);
    EXPECT_EQ(fillers.error().kind(), VoiceRouteError::Kind::emptyOutput);
    EXPECT_EQ(host.statusMessage, u"idle"_qs);

    // An official polish assistant still being prepared: no request, local text, the notice.
    host.availability = [](const RouteAgentFacts& agent) {
        return std::optional(VoiceRouteError::professionalAssistantPreparing(agent.name));
    };
    // The fallback's text is the formatter's as it comes, without the leading-term protection.
    EXPECT_EQ(runAgent(textAgent(M::polish, O::officialAgent), u"嗯，你好逗号世界"_qs).valueOr({}), u"你好，世界"_qs);
    EXPECT_EQ(host.statusMessage, TranscriptTextRoutes::kLocalFallbackEnglish);
    EXPECT_TRUE(host.queries->queries.isEmpty());
    EXPECT_EQ(host.tokenRequests, 0);

    // Any other mode keeps its error.
    host.statusMessage = u"idle"_qs;
    const Text write = runAgent(textAgent(M::write, O::custom), u"你好"_qs);
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error().kind(), VoiceRouteError::Kind::professionalAssistantPreparing);
    EXPECT_EQ(write.error().text(), u"Helper"_qs);
    EXPECT_EQ(host.statusMessage, u"idle"_qs);

    // A failing official query of a polish assistant falls back too; in Chinese.
    host.availability = {};
    host.language = InterfaceLanguage::chinese;
    host.queries->answer = Unexpected { VoiceRouteError::network(u"offline"_qs) };
    EXPECT_EQ(runAgent(textAgent(M::polish, O::officialAgent), u"好的"_qs).valueOr({}), u"好的"_qs);
    EXPECT_EQ(host.statusMessage, TranscriptTextRoutes::kLocalFallbackChinese);
    EXPECT_EQ(host.queries->queries.size(), 1);
}

} // namespace
} // namespace venkal
