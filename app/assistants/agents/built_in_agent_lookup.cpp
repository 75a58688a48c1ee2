#include "app/assistants/agents/built_in_agent_lookup.h"

namespace venkal {

std::optional<ExpressionAgent> builtInAgent(const ExpressionWorkspace& workspace, BuiltInExpressionAgentKind kind)
{
    for (const ExpressionAgent& agent : workspace.orderedAgents()) {
        if (agent.isBuiltIn && built_in_expression_agent_kind::fromAgentID(agent.id) == kind)
            return agent;
    }
    return std::nullopt;
}

std::optional<ExpressionAgent> messagePolishAgent(const ExpressionWorkspace& workspace)
{
    return builtInAgent(workspace, BuiltInExpressionAgentKind::messagePolish);
}

std::optional<ExpressionAgent> crossLanguageAgent(const ExpressionWorkspace& workspace)
{
    return builtInAgent(workspace, BuiltInExpressionAgentKind::crossLanguage);
}

std::optional<ExpressionAgent> smartTranslateAgent(const ExpressionWorkspace& workspace)
{
    return builtInAgent(workspace, BuiltInExpressionAgentKind::smartTranslate);
}

} // namespace venkal
