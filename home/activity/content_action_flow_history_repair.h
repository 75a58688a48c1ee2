#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/home/home_workflow_activity_snapshot.h"

#include <QList>
#include <QSet>
#include <QUuid>

namespace venkal {

// Content-action runs that an earlier build filed as workflow runs although they wrote nothing
// anywhere: their recent activity of the content-actions assistant has neither an intent nor a
// destination. Their history entries become input entries again, and the caller drops those
// activities from the recent list (the runs stay counted).
namespace ContentActionFlowHistoryRepair {

struct Result {
    QList<ExpressionHistoryEntry> historyEntries;
    QSet<QUuid> repairedEntryIDs;

    bool operator==(const Result&) const = default;
};

Result repair(const QList<ExpressionHistoryEntry>& historyEntries, const HomeWorkflowActivitySnapshot& workflowSnapshot,
    const QUuid& contentActionsAgentID);

} // namespace ContentActionFlowHistoryRepair

} // namespace venkal
