#include "catalog/agent_text_execution_configuration.h"

#include "app/assistants/official/professional_assistant_availability.h"
#include "app/storage/raw_value_enum.h"

#include <QJsonObject>

namespace venkal::AgentTextExecutionConfiguration {

std::optional<TranslationTargetLanguage> outputLanguage(ExpressionInputLanguage input)
{
    if (input == ExpressionInputLanguage::automatic)
        return std::nullopt;
    return fromRawValue<TranslationTargetLanguage>(rawValue(input));
}

std::optional<TranslationTargetLanguage> preferredOutputLanguage(
    const ExpressionAgent& agent, std::optional<TranslationTargetLanguage> fallback)
{
    if (agent.origin == ExpressionAgentOrigin::officialAgent)
        return std::nullopt;
    if (agent.translationTargetLanguage)
        return agent.translationTargetLanguage;
    if (const auto own = outputLanguage(agent.inputLanguage))
        return own;
    return fallback;
}

bool hasRunnableOfficialIdentity(const ExpressionAgent& agent)
{
    if (agent.origin != ExpressionAgentOrigin::officialAgent)
        return true;
    return ProfessionalAssistantAvailability::officialAgentID(agent).has_value();
}

Result<std::optional<QMap<QString, QString>>, OfficialParameterSelectionError> officialParameters(
    const AssistantExecutionConfiguration& configuration, const DiscoverState& discover)
{
    if (!configuration.officialAgentID)
        return std::optional<QMap<QString, QString>>();
    QMap<QString, QString> values;
    if (const AddedOfficialItem* item = discover.addedItem(*configuration.officialAgentID)) {
        for (auto it = item->parameters.cbegin(); it != item->parameters.cend(); ++it) {
            const auto* text = std::get_if<QString>(&*it);
            if (!text)
                return Unexpected { OfficialParameterSelectionError { it.key() } };
            values.insert(it.key(), *text);
        }
    }
    return std::optional<QMap<QString, QString>>(values);
}

ReplyExecutionConfiguration reply(const ExpressionAgent& agent, std::optional<TranslationTargetLanguage> outputLanguage)
{
    return reply(agent.isBuiltIn, agent.origin, agent.replyStyle, outputLanguage,
        [&agent](int maxCharacters) { return agent.customReplyPromptPayload(maxCharacters); });
}

ReplyExecutionConfiguration reply(bool isBuiltIn, ExpressionAgentOrigin origin, std::optional<SmartReplyStyle> style,
    std::optional<TranslationTargetLanguage> outputLanguage, const std::function<QString(int maxCharacters)>& customPrompt)
{
    ReplyExecutionConfiguration configuration;
    configuration.style = style.value_or(SmartReplyStyle::highEQ);
    configuration.outputLanguage = outputLanguage;
    configuration.candidateCount = replyCandidateCount(isBuiltIn, origin);
    if (!isBuiltIn)
        configuration.prompt = FirebaseAgentPromptConfiguration::custom(
            customPrompt ? customPrompt(replyPromptCharacterLimit).trimmed() : QString());
    return configuration;
}

int replyCandidateCount(bool isBuiltIn, ExpressionAgentOrigin origin)
{
    return isBuiltIn || origin == ExpressionAgentOrigin::officialMarket ? 3 : 1;
}

} // namespace venkal::AgentTextExecutionConfiguration
