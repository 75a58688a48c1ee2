#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/home/expression_analytics_snapshot.h"
#include "app/home/home_workflow_activity_snapshot.h"

#include <QList>

#include <optional>

namespace venkal {

// What the Home page shows of one account scope: its usage statistics and workflow activity,
// and the history when loading it mended entries (the hub publishes and saves it then).
struct HomeScopedData {
    ExpressionAnalyticsSnapshot expressionAnalytics;
    HomeWorkflowActivitySnapshot workflowActivity;
    std::optional<QList<ExpressionHistoryEntry>> repairedHistory;
};

} // namespace venkal
