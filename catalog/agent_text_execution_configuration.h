#pragma once

#include "account/backend/services/firebase_agent_prompt_configuration.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/home/discover_state.h"
#include "app/settings/expression_input_language.h"
#include "app/settings/smart_reply_style.h"
#include "app/settings/translation_target_language.h"
#include "platform/system/tasks/result.h"

#include <QMap>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

// The assistant of one text run, as the official-parameter lookup needs it.
struct AssistantExecutionConfiguration {
    QUuid agentID;
    std::optional<TranslationTargetLanguage> targetLanguage;
    // The official catalog id when the assistant is an official one.
    std::optional<QString> officialAgentID;
};

// How one smart-reply request is asked for on an assistant's behalf.
struct ReplyExecutionConfiguration {
    SmartReplyStyle style = SmartReplyStyle::highEQ;
    // None: the replies follow the message's language.
    std::optional<TranslationTargetLanguage> outputLanguage;
    int candidateCount = 1;
    // The built-in prompt for a built-in assistant; otherwise the assistant's own text.
    FirebaseAgentPromptConfiguration prompt = FirebaseAgentPromptConfiguration::builtIn();

    bool operator==(const ReplyExecutionConfiguration&) const = default;
};

// A saved official parameter that cannot be sent: a switch where a text is wanted.
struct OfficialParameterSelectionError {
    QString key;
};

// What an assistant's text run (a dictation through it, a smart reply, a question to the
// professional assistant) derives from the assistant: the output language, whether an official
// assistant can be named to the backend, its saved parameters, the smart-reply settings. Pure;
// the routes and the flows read them here.
namespace AgentTextExecutionConfiguration {

// None for automatic; otherwise the target language of the same name.
std::optional<TranslationTargetLanguage> outputLanguage(ExpressionInputLanguage input);
// An official assistant writes in the language of what it is given (none); otherwise the
// assistant's target language, else its input language's, else the fallback.
std::optional<TranslationTargetLanguage> preferredOutputLanguage(
    const ExpressionAgent& agent, std::optional<TranslationTargetLanguage> fallback);
// An official assistant needs a non-blank official id; every other assistant can run.
bool hasRunnableOfficialIdentity(const ExpressionAgent& agent);
// None for a run that is not an official one; otherwise the added item's saved text values by
// key (empty when the item is not added). A saved switch fails the whole lookup.
Result<std::optional<QMap<QString, QString>>, OfficialParameterSelectionError> officialParameters(
    const AssistantExecutionConfiguration& configuration, const DiscoverState& discover);
// Built-in assistants ask for three replies with the built-in prompt; official market
// assistants for three, every other for one, with the assistant's own prompt (1,200 characters
// at most).
ReplyExecutionConfiguration reply(const ExpressionAgent& agent, std::optional<TranslationTargetLanguage> outputLanguage);
// The same rule over what a caller knows of the assistant: `customPrompt` gives its own prompt
// text at most the given number of characters long, asked only when it is not built in.
ReplyExecutionConfiguration reply(bool isBuiltIn, ExpressionAgentOrigin origin, std::optional<SmartReplyStyle> style,
    std::optional<TranslationTargetLanguage> outputLanguage, const std::function<QString(int maxCharacters)>& customPrompt);
// The number of reply candidates of that rule, for callers that hold only the two facts.
int replyCandidateCount(bool isBuiltIn, ExpressionAgentOrigin origin);
// The longest own prompt a reply request carries, in characters.
inline constexpr int replyPromptCharacterLimit = 1200;

} // namespace AgentTextExecutionConfiguration

} // namespace venkal
