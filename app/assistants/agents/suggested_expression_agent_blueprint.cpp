#include "app/assistants/agents/suggested_expression_agent_blueprint.h"

namespace venkal {

ExpressionAgent SuggestedExpressionAgentBlueprint::asExpressionAgent(const Hotkey& shortcut, const QDateTime& now) const
{
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.name = name;
    agent.shortcut = shortcut;
    agent.mode = mode;
    agent.origin = ExpressionAgentOrigin::custom;
    agent.isBuiltIn = false;
    agent.createdAt = now;
    agent.sortOrder = -1;
    agent.summary = summary;
    agent.instructions = instructions;
    agent.translationTargetLanguage = translationTargetLanguage;
    agent.accent = accent;
    agent.symbol = symbol;
    agent.workflowAppsEnabled = mode == ExpressionAgentMode::workflow;
    return agent;
}

} // namespace venkal
