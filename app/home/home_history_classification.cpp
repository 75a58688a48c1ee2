#include "app/home/home_history_classification.h"

#include "app/assistants/agents/agent_flow_kind.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/history/history_entries_where.h"

namespace venkal::home_history_classification {

namespace {

enum class Side { neither, input, workflow };

Side sideOf(const ExpressionHistoryEntry& entry, const QList<ExpressionAgent>& orderedAgents)
{
    if (const std::optional<AgentFlowKind> kind = entry.flowKind)
        return *kind == AgentFlowKind::workflow ? Side::workflow : Side::input;
    const std::optional<QUuid> agentID = entry.agentID;
    if (!agentID)
        return Side::neither;
    const auto agent = std::find_if(orderedAgents.cbegin(), orderedAgents.cend(),
        [&](const ExpressionAgent& candidate) { return candidate.id == *agentID; });
    if (agent == orderedAgents.cend())
        return Side::neither;
    if (agent->origin == ExpressionAgentOrigin::officialAgent)
        return Side::input;
    switch (agent->mode) {
    case ExpressionAgentMode::smartProcessing:
    case ExpressionAgentMode::write:
    case ExpressionAgentMode::workflow:
        return Side::workflow;
    case ExpressionAgentMode::polish:
    case ExpressionAgentMode::reply:
    case ExpressionAgentMode::translate:
        return Side::input;
    }
    return Side::neither;
}

QList<ExpressionHistoryEntry> entriesOn(
    Side side, const QList<ExpressionHistoryEntry>& entries, const ExpressionWorkspace& workspace)
{
    const QList<ExpressionAgent> agents = workspace.orderedAgents();
    return historyEntriesWhere(
        entries, [&](const ExpressionHistoryEntry& entry) { return sideOf(entry, agents) == side; });
}

} // namespace

QList<ExpressionHistoryEntry> inputEntries(
    const QList<ExpressionHistoryEntry>& entries, const ExpressionWorkspace& workspace)
{
    return entriesOn(Side::input, entries, workspace);
}

QList<ExpressionHistoryEntry> workflowEntries(
    const QList<ExpressionHistoryEntry>& entries, const ExpressionWorkspace& workspace)
{
    return entriesOn(Side::workflow, entries, workspace);
}

std::optional<Hotkey> workflowShortcut(const ExpressionWorkspace& workspace)
{
    for (const ExpressionAgent& agent : workspace.orderedAgents()) {
        if (!agent.isBuiltIn)
            continue;
        if (built_in_expression_agent_kind::fromAgentID(agent.id) == BuiltInExpressionAgentKind::voiceWorkflow)
            return agent.shortcut;
    }
    return std::nullopt;
}

} // namespace venkal::home_history_classification
