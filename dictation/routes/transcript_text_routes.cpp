#include "dictation/routes/transcript_text_routes.h"

#include "app/storage/raw_value_enum.h"
#include "catalog/agent_text_execution_configuration.h"
#include "dictation/formatting/style_formatter.h"
#include "dictation/routes/dictation_routes_host.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace venkal {

namespace {

QString transcriptTargetRawValue(std::optional<TranslationTargetLanguage> language)
{
    return language ? rawValue(*language) : QString();
}

FirebaseSmartTranslateService::RequestPayload transcriptTranslatePayload(const QString& text)
{
    FirebaseSmartTranslateService::RequestPayload payload;
    payload.text = text; // unchanged, not trimmed
    payload.action = QStringLiteral("translate");
    payload.flowKind = QStringLiteral("ai_input_flow");
    return payload;
}

QString locallyFormatted(const QString& transcript, std::optional<TranslationTargetLanguage> outputLanguage)
{
    return StyleFormatter::cleanModelOutput(
        StyleFormatter::apply(WritingStyle::concise, transcript), true, outputLanguage);
}

} // namespace

std::optional<TranslationTargetLanguage> TranscriptTextRoutes::resolvedOutputLanguage(const RouteAgentFacts& agent) const
{
    return resolvedAgentOutputLanguage(agent, m_host.preferredAgentOutputLanguage(),
        m_host.workspaceTranslationTargetLanguage(), m_host.crossLanguageTargetLanguage(agent));
}

QCoro::Task<TranscriptTextRoutes::TextResult> TranscriptTextRoutes::processTranscript(
    QString transcript, VoiceCaptureOperation operation, std::optional<QUuid> agentID)
{
    const auto agent = agentID ? m_host.expressionAgent(*agentID) : std::nullopt;
    const auto route = chooseTranscriptTextRoute(operation, agent);
    if (route == TranscriptTextRoute::voiceWorkflowRefused)
        co_return Unexpected { VoiceRouteError::voiceWorkflowNoCandidates() };

    m_host.setStatusMessage(m_host.processingStatusMessage(operation, agentID));
    // Lets the status line reach the screen before the route's work starts.
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await pause;

    switch (route) {
    case TranscriptTextRoute::agentRun: {
        auto run = runExpressionAgent(*agent, transcript);
        co_return co_await run;
    }
    case TranscriptTextRoute::smartReply: {
        auto reply = generateSmartReply(transcript, *operation.smartReplyStyle());
        co_return co_await reply;
    }
    case TranscriptTextRoute::translation: {
        auto translation = translateTranscript(transcript, *operation.targetLanguage());
        co_return co_await translation;
    }
    case TranscriptTextRoute::localRewrite: {
        auto rewrite = rewriteVoiceInput(transcript, *operation.writingStyle());
        co_return co_await rewrite;
    }
    case TranscriptTextRoute::voiceWorkflowRefused:
        break;
    }
    co_return Unexpected { VoiceRouteError::voiceWorkflowNoCandidates() };
}

QCoro::Task<TranscriptTextRoutes::TextResult> TranscriptTextRoutes::askForReply(FirebaseSmartReplyService::Request request)
{
    auto tokenTask = m_host.currentIDToken();
    auto token = co_await tokenTask;
    if (!token)
        co_return Unexpected { token.error() };
    const auto client = m_host.smartReplyService();
    if (!client)
        co_return Unexpected { VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartReply)) };
    request.idToken = *token;
    auto replying = client->generateReply(std::move(request));
    auto replies = co_await replying;
    if (!replies)
        co_return Unexpected { replies.error() };
    if (replies->replies.isEmpty())
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    co_return replies->replies.first();
}

QCoro::Task<TranscriptTextRoutes::TextResult> TranscriptTextRoutes::generateSmartReply(QString text, SmartReplyStyle style)
{
    FirebaseSmartReplyService::Request request;
    request.question = text.trimmed();
    request.style = style;
    request.targetLanguage = m_host.preferredAgentOutputLanguage();
    request.candidateCount = 1;
    auto reply = askForReply(std::move(request));
    co_return co_await reply;
}

QCoro::Task<TranscriptTextRoutes::TextResult> TranscriptTextRoutes::sendTranslateRequest(
    FirebaseSmartTranslateService::RequestPayload payload)
{
    auto tokenTask = m_host.currentIDToken();
    auto token = co_await tokenTask;
    if (!token)
        co_return Unexpected { token.error() };
    const auto client = m_host.smartTranslateService();
    if (!client)
        co_return Unexpected { VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartActions)) };
    auto sending = client->performRequest(std::move(payload), *token, false);
    auto translated = co_await sending;
    if (!translated)
        co_return Unexpected { translated.error() };
    co_return translated->content;
}

QCoro::Task<TranscriptTextRoutes::TextResult> TranscriptTextRoutes::translateTranscript(
    QString text, TranslationTargetLanguage target)
{
    auto payload = transcriptTranslatePayload(text);
    payload.style = QStringLiteral("concise");
    payload.targetLanguage = rawValue(target);
    payload.promptType = QStringLiteral("buildin");
    auto sending = sendTranslateRequest(std::move(payload));
    co_return co_await sending;
}

QCoro::Task<TranscriptTextRoutes::TextResult> TranscriptTextRoutes::rewriteVoiceInput(QString text, WritingStyle style)
{
    const auto outputLanguage = m_host.preferredAgentOutputLanguage();
    const QString rewritten = StyleFormatter::cleanModelOutput(
        StyleFormatter::apply(style, text), style == WritingStyle::business, outputLanguage);
    if (rewritten.isEmpty())
        co_return Unexpected { VoiceRouteError::emptyOutput() };
    co_return rewritten;
}

QCoro::Task<TranscriptTextRoutes::TextResult> TranscriptTextRoutes::queryProfessionalAssistant(
    RouteAgentFacts agent, QString transcript)
{
    FirebaseProAssistantQueryService::TextQuery query;
    query.question = transcript; // unchanged, not trimmed
    query.agentID = agent.id;
    if (agent.origin == ExpressionAgentOrigin::officialAgent) {
        const QString official = agent.officialAgentID.value_or(QString()).trimmed();
        if (!official.isEmpty())
            query.officialAgentID = official;
    } else {
        query.targetLanguage = agent.translationTargetLanguage;
        if (!query.targetLanguage)
            query.targetLanguage = outputLanguageOf(agent.inputLanguage);
        if (!query.targetLanguage)
            query.targetLanguage = m_host.preferredAgentOutputLanguage();
    }
    auto tokenTask = m_host.currentIDToken();
    auto token = co_await tokenTask;
    if (!token)
        co_return Unexpected { token.error() };
    auto parameters = m_host.officialParameters(agent.id, query.officialAgentID);
    if (!parameters)
        co_return Unexpected { parameters.error() };
    const auto client = m_host.proAssistantQueryService();
    if (!client)
        co_return Unexpected { VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartActions)) };
    query.idToken = *token;
    query.officialParameters = *parameters;
    query.interfaceLanguage = m_host.interfaceLanguage();
    auto querying = client->queryText(std::move(query));
    auto answer = co_await querying;
    if (!answer)
        co_return Unexpected { answer.error() };
    co_return answer->result;
}

QCoro::Task<TranscriptTextRoutes::TextResult> TranscriptTextRoutes::runAgentSteps(RouteAgentFacts agent, QString transcript)
{
    if (auto unavailable = m_host.professionalAssistantAvailabilityError(agent))
        co_return Unexpected { *unavailable };
    const auto outputLanguage = resolvedOutputLanguage(agent);

    switch (chooseAgentRunRoute(agent, outputLanguage)) {
    case AgentRunRoute::customVoiceTranslation: {
        auto payload = transcriptTranslatePayload(transcript);
        payload.style = customVoiceTranslationStyle(agent.translateStyle);
        payload.targetLanguage = transcriptTargetRawValue(outputLanguage);
        payload.promptType = QStringLiteral("custom");
        const QString prompt = m_host.customVoiceTranslationPrompt(agent).value_or(QString()).trimmed();
        if (!prompt.isEmpty())
            payload.prompt = prompt;
        auto sending = sendTranslateRequest(std::move(payload));
        co_return co_await sending;
    }
    case AgentRunRoute::assistantReply: {
        const ReplyExecutionConfiguration configuration = AgentTextExecutionConfiguration::reply(agent.isBuiltIn,
            agent.origin, agent.replyStyle, outputLanguage,
            [this, &agent](int maxCharacters) { return m_host.customReplyPrompt(agent, maxCharacters).value_or(QString()); });
        FirebaseSmartReplyService::Request request;
        request.question = transcript.trimmed();
        request.style = configuration.style;
        request.targetLanguage = configuration.outputLanguage;
        request.candidateCount = configuration.candidateCount;
        request.promptConfiguration = configuration.prompt;
        auto reply = askForReply(std::move(request));
        co_return co_await reply;
    }
    case AgentRunRoute::professionalAssistantQuery: {
        auto querying = queryProfessionalAssistant(agent, transcript);
        co_return co_await querying;
    }
    case AgentRunRoute::smartTranslate: {
        const auto prompt = agent.isBuiltIn
            ? FirebaseAgentPromptConfiguration::builtIn()
            : FirebaseAgentPromptConfiguration::custom(m_host.customTranslatePrompt(agent, 1500).value_or(QString()));
        auto payload = transcriptTranslatePayload(transcript);
        payload.style = smartTranslateRequestStyle(agent.translateStyle);
        payload.targetLanguage = transcriptTargetRawValue(outputLanguage);
        payload.promptType = prompt.isCustom() ? QStringLiteral("custom") : QStringLiteral("buildin");
        payload.prompt = prompt.promptValue();
        auto sending = sendTranslateRequest(std::move(payload));
        co_return co_await sending;
    }
    case AgentRunRoute::localFormatting: {
        const QString formatted = locallyFormatted(transcript, outputLanguage);
        if (formatted.isEmpty())
            co_return Unexpected { VoiceRouteError::emptyOutput() };
        co_return m_host.protectLeadingRewriteTermsIfNeeded(formatted, transcript, outputLanguage);
    }
    case AgentRunRoute::emptyOutput:
        break;
    }
    co_return Unexpected { VoiceRouteError::emptyOutput() };
}

QCoro::Task<TranscriptTextRoutes::TextResult> TranscriptTextRoutes::runExpressionAgent(
    RouteAgentFacts agent, QString transcript)
{
    auto running = runAgentSteps(agent, transcript);
    auto outcome = co_await running;
    if (outcome || agent.mode != ExpressionAgentMode::polish)
        co_return outcome;
    // A polish assistant never leaves the user without text when the formatter can give one.
    // The output language is read again: the workspace may have changed during the request.
    const QString fallback = locallyFormatted(transcript, resolvedOutputLanguage(agent));
    if (fallback.isEmpty())
        co_return outcome;
    m_host.setStatusMessage(m_host.localizedText(kLocalFallbackEnglish, kLocalFallbackChinese));
    co_return fallback;
}

} // namespace venkal
