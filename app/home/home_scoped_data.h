#pragma once

#include "app/home/expression_analytics_snapshot.h"
#include "app/home/home_workflow_activity_snapshot.h"

namespace venkal {

// What the Home page shows of one account scope: its usage statistics and workflow activity.
struct HomeScopedData {
    ExpressionAnalyticsSnapshot expressionAnalytics;
    HomeWorkflowActivitySnapshot workflowActivity;
};

} // namespace venkal
