#include "home/home_data_service.h"

#include "app/home/home_scoped_data.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/storage/firebase_local_data_scope.h"

namespace venkal {

HomeDataService::HomeDataService(std::shared_ptr<UserDefaults> defaults)
    : m_statistics(defaults)
    , m_activity(std::move(defaults))
{
}

HomeScopedData HomeDataService::loadAtStartup(const QList<ExpressionHistoryEntry>& history)
{
    HomeScopedData data;
    data.workflowActivity = m_activity.load();
    data.expressionAnalytics = m_statistics.load(history);
    return data;
}

HomeScopedData HomeDataService::reloadScopedUserData(
    const QList<ExpressionHistoryEntry>& history, const ExpressionWorkspace& workspace)
{
    Q_UNUSED(workspace);
    return loadAtStartup(history);
}

void HomeDataService::setStatisticsAndSavingsScope(const FirebaseLocalDataScope& scope)
{
    m_statistics.setNamespace(scope.currentNamespace, scope.migrationSourceNamespace, scope.migratesUnscopedLegacyData);
}

void HomeDataService::setWorkflowActivityScope(const FirebaseLocalDataScope& scope)
{
    m_activity.setNamespace(scope.currentNamespace, scope.migrationSourceNamespace);
}

void HomeDataService::saveExpressionAnalytics(const ExpressionAnalyticsSnapshot& snapshot)
{
    m_statistics.save(snapshot);
}

HomeWorkflowActivityRecordResult HomeDataService::recordSuccessfulRun(const QUuid& id, const QDateTime& completedAt,
    const std::optional<QUuid>& agentID, const std::optional<QString>& outcomePreview)
{
    return m_activity.recordSuccessfulRun(id, completedAt, agentID, outcomePreview);
}

HomeWorkflowActivityRecord* HomeDataService::workflowActivity()
{
    return m_hub ? this : nullptr;
}

bool HomeDataService::hasRecentActivities() const
{
    return !m_hub->userData().homeWorkflowActivitySnapshot().recentActivities.isEmpty();
}

void HomeDataService::clearRecentActivities()
{
    m_hub->userData().setHomeWorkflowActivitySnapshot(m_activity.clearRecentActivities());
}

} // namespace venkal
