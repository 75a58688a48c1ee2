#include "dictation/routes/dictation_route_tables.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using M = ExpressionAgentMode;
using O = ExpressionAgentOrigin;
using L = TranslationTargetLanguage;

RouteAgentFacts tableAgent(M mode, O origin, bool builtIn = false, QUuid id = QUuid::createUuid())
{
    RouteAgentFacts agent;
    agent.id = id;
    agent.name = u"Agent"_qs;
    agent.mode = mode;
    agent.origin = origin;
    agent.isBuiltIn = builtIn;
    return agent;
}

RouteAgentFacts builtInVoiceTranslator()
{
    return tableAgent(M::translate, O::coreBuiltin, true,
        built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage));
}

const auto kDictate = VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
const auto kReply = VoiceCaptureOperation::aiSmartReply(SmartReplyStyle::humorous);
const auto kTranslate = VoiceCaptureOperation::aiTranslation(L::japanese);
const auto kWorkflow = VoiceCaptureOperation::voiceWorkflow();

TEST(DictationRouteTablesTest, CapturedAudioRouteByOperationAndAssistant)
{
    using R = CapturedAudioRoute;
    struct Row {
        const char* name;
        VoiceCaptureOperation operation;
        std::optional<RouteAgentFacts> agent;
        R route;
    };
    const Row rows[] = {
        { "custom polish, dictated", kDictate, tableAgent(M::polish, O::custom), R::polishV2WithAgent },
        { "built-in dictation assistant", kDictate,
            tableAgent(M::polish, O::coreBuiltin, true,
                built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::messagePolish)),
            R::polishV2WithAgent },
        { "official polish, dictated", kDictate, tableAgent(M::polish, O::officialAgent), R::professionalAssistant },
        { "write mode, dictated", kDictate, tableAgent(M::write, O::custom), R::professionalAssistant },
        { "reply assistant, dictated", kDictate, tableAgent(M::reply, O::custom), R::polishV2WithoutAgent },
        { "workflow assistant, dictated", kDictate, tableAgent(M::workflow, O::custom), R::polishV2WithoutAgent },
        { "no assistant, dictated", kDictate, std::nullopt, R::polishV2WithoutAgent },
        { "voice translator, translating", kTranslate, builtInVoiceTranslator(), R::voiceTranslation },
        { "voice translator id on a custom record", kTranslate,
            tableAgent(M::translate, O::custom, false,
                built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage)),
            R::transcriptTranslation },
        { "custom translator, translating", kTranslate, tableAgent(M::translate, O::custom), R::transcriptTranslation },
        { "voice translator, dictated", kDictate, builtInVoiceTranslator(), R::polishV2WithoutAgent },
        { "official assistant, replying", kReply, tableAgent(M::write, O::officialAgent), R::smartReply },
        { "polish assistant, translating", kTranslate, tableAgent(M::polish, O::custom), R::transcriptTranslation },
        { "no assistant, replying", kReply, std::nullopt, R::smartReply },
        { "voice workflow", kWorkflow, tableAgent(M::workflow, O::officialAgent), R::voiceWorkflowRefused },
    };
    for (const auto& row : rows)
        EXPECT_EQ(chooseCapturedAudioRoute(row.operation, row.agent), row.route) << row.name;
}

TEST(DictationRouteTablesTest, TranscriptTextRouteByAssistantThenOperation)
{
    using R = TranscriptTextRoute;
    EXPECT_EQ(chooseTranscriptTextRoute(kWorkflow, tableAgent(M::reply, O::custom)), R::agentRun);
    EXPECT_EQ(chooseTranscriptTextRoute(kReply, std::nullopt), R::smartReply);
    EXPECT_EQ(chooseTranscriptTextRoute(kTranslate, std::nullopt), R::translation);
    EXPECT_EQ(chooseTranscriptTextRoute(kDictate, std::nullopt), R::localRewrite);
    EXPECT_EQ(chooseTranscriptTextRoute(kWorkflow, std::nullopt), R::voiceWorkflowRefused);
}

TEST(DictationRouteTablesTest, AgentRunRouteFirstMatchingStep)
{
    using R = AgentRunRoute;
    const std::optional<L> german = L::german;
    const auto smartActions = tableAgent(M::smartProcessing, O::coreBuiltin, true,
        built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::smartTranslate));
    struct Row {
        const char* name;
        RouteAgentFacts agent;
        std::optional<L> output;
        R route;
    };
    const Row rows[] = {
        { "custom translator", tableAgent(M::translate, O::custom), german, R::customVoiceTranslation },
        { "official market translator", tableAgent(M::translate, O::officialMarket), german, R::customVoiceTranslation },
        { "custom reply", tableAgent(M::reply, O::custom), std::nullopt, R::assistantReply },
        { "official reply", tableAgent(M::reply, O::officialAgent), std::nullopt, R::assistantReply },
        { "official smart processing", tableAgent(M::smartProcessing, O::officialAgent), german,
            R::professionalAssistantQuery },
        { "official translator without language", tableAgent(M::translate, O::officialAgent), std::nullopt,
            R::professionalAssistantQuery },
        { "write mode", tableAgent(M::write, O::custom), german, R::professionalAssistantQuery },
        { "official polish", tableAgent(M::polish, O::officialAgent), std::nullopt, R::professionalAssistantQuery },
        { "custom smart processing", tableAgent(M::smartProcessing, O::custom), german, R::smartTranslate },
        { "built-in smart actions", smartActions, german, R::smartTranslate },
        { "custom polish", tableAgent(M::polish, O::custom), german, R::localFormatting },
        { "built-in voice translator", builtInVoiceTranslator(), german, R::smartTranslate },
        { "built-in voice translator, no language", builtInVoiceTranslator(), std::nullopt, R::emptyOutput },
        { "custom workflow", tableAgent(M::workflow, O::custom), german, R::emptyOutput },
    };
    for (const auto& row : rows)
        EXPECT_EQ(chooseAgentRunRoute(row.agent, row.output), row.route) << row.name;
}

TEST(DictationRouteTablesTest, OutputLanguageOfAnAssistant)
{
    const std::optional<L> none;
    auto withTarget = [](RouteAgentFacts agent, std::optional<L> target, ExpressionInputLanguage input) {
        agent.translationTargetLanguage = target;
        agent.inputLanguage = input;
        return agent;
    };
    using I = ExpressionInputLanguage;
    struct Row {
        const char* name;
        RouteAgentFacts agent;
        std::optional<L> preferred;
        std::optional<L> expected;
    };
    const Row rows[] = {
        { "voice translator takes its own target", withTarget(builtInVoiceTranslator(), L::french, I::german), L::english,
            L::korean },
        { "translator's target", withTarget(tableAgent(M::translate, O::custom), L::french, I::automatic), L::english,
            L::french },
        { "translator falls back to the preference", tableAgent(M::translate, O::custom), L::english, L::english },
        { "translator falls back to the workspace target", tableAgent(M::smartProcessing, O::officialAgent), none,
            L::spanish },
        { "official polish", withTarget(tableAgent(M::polish, O::officialAgent), L::french, I::german), L::english,
            none },
        { "official reply", tableAgent(M::reply, O::officialAgent), L::english, none },
        { "custom polish target", withTarget(tableAgent(M::polish, O::custom), L::french, I::german), L::english,
            L::french },
        { "custom polish input language", withTarget(tableAgent(M::polish, O::custom), none, I::german), L::english,
            L::german },
        { "custom polish preference", tableAgent(M::polish, O::custom), L::english, L::english },
        { "custom polish, all automatic", tableAgent(M::polish, O::custom), none, none },
    };
    for (const auto& row : rows)
        EXPECT_EQ(resolvedAgentOutputLanguage(row.agent, row.preferred, L::spanish, L::korean), row.expected) << row.name;
}

TEST(DictationRouteTablesTest, TranslateStylesAndReplyCandidates)
{
    using S = SmartTranslateStyle;
    EXPECT_EQ(customVoiceTranslationStyle(S::internet), u"casual"_qs);
    EXPECT_EQ(customVoiceTranslationStyle(S::colloquial), u"concise"_qs);
    EXPECT_EQ(customVoiceTranslationStyle(S::formal), u"business"_qs);
    EXPECT_EQ(customVoiceTranslationStyle(std::nullopt), u"preserve"_qs);
    EXPECT_EQ(smartTranslateRequestStyle(S::internet), u"casual"_qs);
    EXPECT_EQ(smartTranslateRequestStyle(S::formal), u"business"_qs);
    EXPECT_EQ(smartTranslateRequestStyle(std::nullopt), u"concise"_qs);

    EXPECT_EQ(assistantReplyCandidateCount(tableAgent(M::reply, O::coreBuiltin, true)), 3);
    EXPECT_EQ(assistantReplyCandidateCount(tableAgent(M::reply, O::officialMarket)), 3);
    EXPECT_EQ(assistantReplyCandidateCount(tableAgent(M::reply, O::custom)), 1);
}

} // namespace
} // namespace venkal
