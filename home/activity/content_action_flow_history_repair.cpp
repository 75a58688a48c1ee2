#include "home/activity/content_action_flow_history_repair.h"

#include "app/assistants/expression_json_values.h"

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
        const auto agentID = expression_json::readUuid(entry.otherFields.value(QLatin1String("agentID")), {});
        if (!agentID || *agentID != contentActionsAgentID || !bare.contains(entry.id))
            continue;
        if (entry.otherFields.value(QLatin1String("flowKind")).toString() != QLatin1String("workflow"))
            continue;
        entry.otherFields.insert(QStringLiteral("flowKind"), QStringLiteral("input"));
        result.repairedEntryIDs.insert(entry.id);
    }
    return result;
}

} // namespace ContentActionFlowHistoryRepair

} // namespace venkal
