#include "dictation/routes/dictation_route_tables.h"

#include "catalog/agent_text_execution_configuration.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"

namespace venkal {

bool RouteAgentFacts::isBuiltInVoiceTranslation() const
{
    return isBuiltIn && built_in_expression_agent_kind::fromAgentID(id) == BuiltInExpressionAgentKind::crossLanguage;
}

bool RouteAgentFacts::isBuiltInDictation() const
{
    return built_in_expression_agent_kind::fromAgentID(id) == BuiltInExpressionAgentKind::messagePolish;
}

std::optional<TranslationTargetLanguage> outputLanguageOf(ExpressionInputLanguage language)
{
    switch (language) {
    case ExpressionInputLanguage::automatic:
        return std::nullopt;
    case ExpressionInputLanguage::english:
        return TranslationTargetLanguage::english;
    case ExpressionInputLanguage::spanish:
        return TranslationTargetLanguage::spanish;
    case ExpressionInputLanguage::german:
        return TranslationTargetLanguage::german;
    case ExpressionInputLanguage::french:
        return TranslationTargetLanguage::french;
    case ExpressionInputLanguage::portuguese:
        return TranslationTargetLanguage::portuguese;
    case ExpressionInputLanguage::italian:
        return TranslationTargetLanguage::italian;
    case ExpressionInputLanguage::dutch:
        return TranslationTargetLanguage::dutch;
    case ExpressionInputLanguage::polish:
        return TranslationTargetLanguage::polish;
    case ExpressionInputLanguage::turkish:
        return TranslationTargetLanguage::turkish;
    case ExpressionInputLanguage::russian:
        return TranslationTargetLanguage::russian;
    case ExpressionInputLanguage::swedish:
        return TranslationTargetLanguage::swedish;
    case ExpressionInputLanguage::chinese:
        return TranslationTargetLanguage::chinese;
    case ExpressionInputLanguage::japanese:
        return TranslationTargetLanguage::japanese;
    case ExpressionInputLanguage::korean:
        return TranslationTargetLanguage::korean;
    }
    return std::nullopt;
}

CapturedAudioRoute chooseCapturedAudioRoute(
    const VoiceCaptureOperation& operation, const std::optional<RouteAgentFacts>& agent)
{
    using Kind = VoiceCaptureOperation::Kind;
    if (agent) {
        if (agent->origin != ExpressionAgentOrigin::officialAgent && agent->mode == ExpressionAgentMode::polish
            && operation.kind() == Kind::aiVoiceInput)
            return CapturedAudioRoute::polishV2WithAgent;
        if (agent->isBuiltInVoiceTranslation() && operation.kind() == Kind::aiTranslation)
            return CapturedAudioRoute::voiceTranslation;
        if ((agent->origin == ExpressionAgentOrigin::officialAgent || agent->mode == ExpressionAgentMode::write)
            && operation.kind() == Kind::aiVoiceInput)
            return CapturedAudioRoute::professionalAssistant;
    }
    switch (operation.kind()) {
    case Kind::aiVoiceInput:
        return CapturedAudioRoute::polishV2WithoutAgent;
    case Kind::aiSmartReply:
        return CapturedAudioRoute::smartReply;
    case Kind::aiTranslation:
        return CapturedAudioRoute::transcriptTranslation;
    case Kind::voiceWorkflow:
        break;
    }
    return CapturedAudioRoute::voiceWorkflowRefused;
}

TranscriptTextRoute chooseTranscriptTextRoute(
    const VoiceCaptureOperation& operation, const std::optional<RouteAgentFacts>& agent)
{
    if (agent)
        return TranscriptTextRoute::agentRun;
    switch (operation.kind()) {
    case VoiceCaptureOperation::Kind::aiSmartReply:
        return TranscriptTextRoute::smartReply;
    case VoiceCaptureOperation::Kind::aiTranslation:
        return TranscriptTextRoute::translation;
    case VoiceCaptureOperation::Kind::aiVoiceInput:
        return TranscriptTextRoute::localRewrite;
    case VoiceCaptureOperation::Kind::voiceWorkflow:
        break;
    }
    return TranscriptTextRoute::voiceWorkflowRefused;
}

bool shouldUseSmartTranslateService(const RouteAgentFacts& agent)
{
    if (agent.mode != ExpressionAgentMode::translate && agent.mode != ExpressionAgentMode::smartProcessing)
        return false;
    return !agent.isBuiltInVoiceTranslation();
}

AgentRunRoute chooseAgentRunRoute(const RouteAgentFacts& agent, std::optional<TranslationTargetLanguage> outputLanguage)
{
    if (agent.mode == ExpressionAgentMode::translate && outputLanguage && !agent.isBuiltIn)
        return AgentRunRoute::customVoiceTranslation;
    if (agent.mode == ExpressionAgentMode::reply)
        return AgentRunRoute::assistantReply;
    if (agent.origin == ExpressionAgentOrigin::officialAgent || agent.mode == ExpressionAgentMode::write)
        return AgentRunRoute::professionalAssistantQuery;
    if (shouldUseSmartTranslateService(agent) && outputLanguage)
        return AgentRunRoute::smartTranslate;
    if (agent.mode == ExpressionAgentMode::polish)
        return AgentRunRoute::localFormatting;
    if (agent.mode == ExpressionAgentMode::translate && outputLanguage)
        return AgentRunRoute::smartTranslate;
    return AgentRunRoute::emptyOutput;
}

std::optional<TranslationTargetLanguage> resolvedAgentOutputLanguage(const RouteAgentFacts& agent,
    std::optional<TranslationTargetLanguage> preferred, TranslationTargetLanguage workspaceTarget,
    TranslationTargetLanguage crossLanguageTarget)
{
    if (agent.isBuiltInVoiceTranslation())
        return crossLanguageTarget;
    if (agent.mode == ExpressionAgentMode::translate || agent.mode == ExpressionAgentMode::smartProcessing) {
        if (agent.translationTargetLanguage)
            return agent.translationTargetLanguage;
        return preferred ? *preferred : workspaceTarget;
    }
    if (agent.origin == ExpressionAgentOrigin::officialAgent)
        return std::nullopt;
    if (agent.translationTargetLanguage)
        return agent.translationTargetLanguage;
    if (const auto input = outputLanguageOf(agent.inputLanguage))
        return input;
    return preferred;
}

QString customVoiceTranslationStyle(std::optional<SmartTranslateStyle> style)
{
    if (!style)
        return QStringLiteral("preserve");
    return smartTranslateRequestStyle(style);
}

QString smartTranslateRequestStyle(std::optional<SmartTranslateStyle> style)
{
    switch (style.value_or(SmartTranslateStyle::colloquial)) {
    case SmartTranslateStyle::internet:
        return QStringLiteral("casual");
    case SmartTranslateStyle::colloquial:
        return QStringLiteral("concise");
    case SmartTranslateStyle::formal:
        return QStringLiteral("business");
    }
    return QStringLiteral("concise");
}

int assistantReplyCandidateCount(const RouteAgentFacts& agent)
{
    return AgentTextExecutionConfiguration::replyCandidateCount(agent.isBuiltIn, agent.origin);
}

} // namespace venkal
