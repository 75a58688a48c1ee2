#include "app/assistants/expression_agent_preferences.h"

#include "app/assistants/expression_agent.h"

#include <QJsonObject>

namespace venkal {

namespace {

template <class Enum> std::optional<Enum> agentPreferenceWord(const QJsonObject& fields, const char* key)
{
    const QJsonValue value = fields.value(QLatin1String(key));
    return value.isString() ? fromRawValue<Enum>(value.toString()) : std::nullopt;
}

} // namespace

ExpressionAgentPreferences ExpressionAgentPreferences::of(const ExpressionAgent& agent)
{
    ExpressionAgentPreferences preferences;
    preferences.inputLanguage = agentPreferenceWord<ExpressionInputLanguage>(agent.otherFields, "inputLanguage")
                                    .value_or(ExpressionInputLanguage::automatic);
    preferences.translationTargetLanguage
        = agentPreferenceWord<TranslationTargetLanguage>(agent.otherFields, "translationTargetLanguage");
    preferences.translateStyle = agentPreferenceWord<SmartTranslateStyle>(agent.otherFields, "translateStyle");
    preferences.replyStyle = agentPreferenceWord<SmartReplyStyle>(agent.otherFields, "replyStyle");
    return preferences;
}

} // namespace venkal
