#include "home/home_data_service.h"

#include "app/home/home_scoped_data.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/home/home_savings_observation.h"
#include "app/hub/scoped_user_data_reload.h"
#include "app/storage/firebase_local_data_scope.h"
#include "home/activity/content_action_flow_history_repair.h"

namespace venkal {

HomeDataService::HomeDataService(std::shared_ptr<UserDefaults> defaults)
    : m_statistics(defaults)
    , m_activity(defaults)
    , m_savings(std::move(defaults))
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
    HomeScopedData data;
    data.workflowActivity = m_activity.load();
    // Content-action runs an earlier build filed as workflows become input entries again; their
    // bare activities leave the recent list and stay counted.
    QList<ExpressionHistoryEntry> entries = history;
    const ContentActionFlowHistoryRepair::Result repair = ContentActionFlowHistoryRepair::repair(
        history, data.workflowActivity, built_in_expression_agent_kind::legacySmartTranslateID());
    if (!repair.repairedEntryIDs.isEmpty()) {
        entries = repair.historyEntries;
        data.repairedHistory = entries;
        data.workflowActivity = m_activity.removeRecentActivities(repair.repairedEntryIDs);
    }
    data.expressionAnalytics = m_statistics.load(entries);

    m_savings.importRetainedInputsIfDue([&] {
        QList<RetainedInputEntry> retained;
        retained.reserve(entries.size());
        for (const ExpressionHistoryEntry& entry : std::as_const(entries))
            retained.append(RetainedInputEntry::fromHistoryEntry(entry));
        return scoped_user_data_reload::retainedInputObservations(retained, workspace, &HomeSavingsObservation::textSize);
    });
    return data;
}

void HomeDataService::setStatisticsAndSavingsScope(const FirebaseLocalDataScope& scope)
{
    m_statistics.setNamespace(scope.currentNamespace, scope.migrationSourceNamespace, scope.migratesUnscopedLegacyData);
    m_savings.setNamespace(scope.currentNamespace, scope.migrationSourceNamespace);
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

std::optional<HomeWorkflowActivityRecordResult> HomeDataService::recordPreviewCompletion(const QString& runID,
    const QList<VoiceCommandEffectState>& states, const std::optional<QUuid>& agentID, const QDateTime& completedAt)
{
    return m_activity.recordPreviewCompletion(runID, states, agentID, completedAt);
}

void HomeDataService::recordHomeSavings(const HomeSavingsV1::Observation& observation)
{
    m_savings.record(observation);
}

HomeSavingsSummary HomeDataService::homeSavingsSummary(const std::optional<QDateTime>& start, const QDateTime& end) const
{
    return m_savings.summary(start, end);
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

void HomeDataService::removeRecentActivities(const QSet<QUuid>& ids)
{
    m_hub->userData().setHomeWorkflowActivitySnapshot(m_activity.removeRecentActivities(ids));
}

void HomeDataService::describeRecentActivity(const QUuid& id, std::optional<VoiceWorkflowIntentCategory> intentCategory,
    std::optional<HomeWorkflowDestination> destination, const std::optional<HomeWorkflowActivityDiagnostics>& diagnostics)
{
    if (m_hub)
        m_hub->userData().setHomeWorkflowActivitySnapshot(
            m_activity.describeRecentActivity(id, intentCategory, destination, diagnostics));
}

} // namespace venkal
