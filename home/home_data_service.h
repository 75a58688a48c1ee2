#pragma once

#include "app/home/home_history_clearing.h"
#include "app/hub/hub_services.h"
#include "home/activity/home_workflow_activity_store.h"
#include "home/savings/home_savings_store.h"
#include "home/statistics/expression_analytics_store.h"

#include <memory>

namespace venkal {

class AppState;
class UserDefaults;

// The Home page's data for the hub: the usage statistics, the workflow activity and the
// time-savings ledger of the current account scope. Made by the program before the hub, attached to it
// after; until then only the loading calls of the hub's start-up are served.
class HomeDataService final : public HomeHubService, private HomeWorkflowActivityRecord {
public:
    // All three in `defaults`, the program's standard domain; the savings ledger's day keys
    // follow the system zone of each moment.
    explicit HomeDataService(std::shared_ptr<UserDefaults> defaults);

    void attach(AppState& hub) { m_hub = &hub; }

    ExpressionAnalyticsStore& statistics() { return m_statistics; }
    HomeWorkflowActivityStore& activity() { return m_activity; }
    HomeSavingsStore& savings() { return m_savings; }

    HomeScopedData loadAtStartup(const QList<ExpressionHistoryEntry>& history) override;
    HomeScopedData reloadScopedUserData(
        const QList<ExpressionHistoryEntry>& history, const ExpressionWorkspace& workspace) override;
    void setStatisticsAndSavingsScope(const FirebaseLocalDataScope& scope) override;
    void setWorkflowActivityScope(const FirebaseLocalDataScope& scope) override;
    void saveExpressionAnalytics(const ExpressionAnalyticsSnapshot& snapshot) override;
    HomeWorkflowActivityRecordResult recordSuccessfulRun(const QUuid& id, const QDateTime& completedAt,
        const std::optional<QUuid>& agentID, const std::optional<QString>& outcomePreview) override;
    std::optional<HomeWorkflowActivityRecordResult> recordPreviewCompletion(const QString& runID,
        const QList<VoiceCommandEffectState>& states, const std::optional<QUuid>& agentID,
        const QDateTime& completedAt) override;
    HomeWorkflowActivityRecord* workflowActivity() override;
    void recordHomeSavings(const HomeSavingsV1::Observation& observation) override;
    HomeSavingsSummary homeSavingsSummary(const std::optional<QDateTime>& start, const QDateTime& end) const override;

private:
    bool hasRecentActivities() const override;
    void clearRecentActivities() override;
    void removeRecentActivities(const QSet<QUuid>& ids) override;
    void describeRecentActivity(const QUuid& id, std::optional<VoiceWorkflowIntentCategory> intentCategory,
        std::optional<HomeWorkflowDestination> destination,
        const std::optional<HomeWorkflowActivityDiagnostics>& diagnostics) override;

    ExpressionAnalyticsStore m_statistics;
    HomeWorkflowActivityStore m_activity;
    HomeSavingsStore m_savings;
    AppState* m_hub = nullptr;
};

} // namespace venkal
