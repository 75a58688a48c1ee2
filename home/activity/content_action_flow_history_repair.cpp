#include "home/activity/content_action_flow_history_repair.h"


namespace venkal {

namespace ContentActionFlowHistoryRepair {

Result repair(const QList<ExpressionHistoryEntry>& historyEntries, const HomeWorkflowActivitySnapshot& workflowSnapshot,
    const QUuid& contentActionsAgentID)
{
    QSet<QUuid> bare;
    for (const HomeWorkflowActivity& activity : workflowSnapshot.recentActivities) {
        if (activity.agentID == contentActionsAgentID && !activity.intentCategory && !activity.destination)
            bare.insert(activity.id);
    }
    Result result { historyEntries, {} };
    if (bare.isEmpty())
        return result;
    for (ExpressionHistoryEntry& entry : result.historyEntries) {
        if (entry.agentID != contentActionsAgentID || !bare.contains(entry.id))
            continue;
        if (entry.flowKind != AgentFlowKind::workflow)
            continue;
        entry.flowKind = AgentFlowKind::input;
        result.repairedEntryIDs.insert(entry.id);
    }
    return result;
}

} // namespace ContentActionFlowHistoryRepair

} // namespace venkal
