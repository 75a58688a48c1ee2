// The hub's local rules for the user's assistants beside the save: duplicating one, removing
// one from the workspace, and forgetting backend removals that are no longer owed.

#include "app/hub/app_state.h"

#include "app/analytics/analytics_values.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/account/hub_account_state.h"
#include "app/home/custom_assistant_save.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"

namespace venkal {

bool AppState::duplicateExpressionAgent(const ExpressionAgent& source)
{
    const AppSettings settings = m_settingsModel->value();
    const VenkalCopy copy(settings.interfaceLanguage);
    const QString name
        = copy.templateText(QStringLiteral("{0} 副本"), QStringLiteral("{0} Copy"), { source.name.trimmed() });

    const ExpressionWorkspace& workspace = m_userData->workspace();
    QSet<Hotkey> occupied { settings.baseHotkey };
    QList<int> sortOrders;
    for (const ExpressionAgent& agent : workspace.orderedAgents()) {
        if (!agent.shortcut.isOff())
            occupied.insert(agent.shortcut);
    }
    for (const ExpressionAgent& agent : workspace.agents)
        sortOrders.append(int(agent.sortOrder));

    // A built-in leaves its instructions and other texts to its kind's definition; the copy is a
    // custom assistant and carries them written out, or it would be refused for empty instructions.
    ExpressionAgent duplicate = source.normalized().applyingBuiltInDefinition(settings.interfaceLanguage);
    duplicate.id = QUuid::createUuid();
    duplicate.name = name;
    duplicate.isBuiltIn = false;
    duplicate.origin = ExpressionAgentOrigin::custom;
    duplicate.sourceOfficialAgentID.reset();
    duplicate.sourceOfficialAgentVersion.reset();
    duplicate.sourceTemplateHash.reset();
    duplicate.usageCount = 0;
    duplicate.createdAt = QDateTime::currentDateTimeUtc();
    duplicate.sortOrder = nextExpressionAgentSortOrder(sortOrders);
    duplicate.shortcut = nextAvailableAgentShortcut(occupied);

    const std::optional<QUuid> saved = upsertExpressionAgent(duplicate);
    if (!saved)
        return false;
    m_analytics->logEvent(QStringLiteral("custom_agent_dup"),
        { { QStringLiteral("agent_mode"), AnalyticsValue(analyticsAgentModeWord(duplicate.mode)) },
            { QStringLiteral("source_agent_id"), AnalyticsValue(source.id.toString(QUuid::WithoutBraces).toUpper()) },
            { QStringLiteral("new_agent_id"), AnalyticsValue(saved->toString(QUuid::WithoutBraces).toUpper()) } });
    selectAgent(*saved);
    m_runtimeStatus->setStatusMessage(copy.templateText(
        QStringLiteral("已创建助手副本：{0}。"), QStringLiteral("Created assistant duplicate: {0}."), { name }));
    return true;
}

namespace {

void takeOutAgent(ExpressionWorkspace& workspace, const QUuid& id)
{
    workspace.agents.removeIf([&](const ExpressionAgent& agent) { return agent.id == id; });
    if (workspace.selectedAgentID == id) {
        const QList<ExpressionAgent> ordered = workspace.orderedAgents();
        workspace.selectedAgentID = ordered.isEmpty() ? std::nullopt : std::optional<QUuid>(ordered.first().id);
    }
}

} // namespace

void AppState::deleteExpressionAgentLocally(const QUuid& id)
{
    ExpressionWorkspace workspace = m_userData->workspace();
    takeOutAgent(workspace, id);
    m_userData->setWorkspace(workspace);
    configureHotkeys(false);
}

void AppState::clearExpressionAgentPendingRemoteDelete(const QList<QUuid>& ids)
{
    ExpressionWorkspace workspace = m_userData->workspace();
    bool changed = false;
    for (const QUuid& id : ids)
    {
        changed = workspace.pendingRemoteDeletedAgentIDs.remove(id) || changed;
        workspace.pendingRemoteDeleteBases.remove(id);
    }
    if (changed)
        m_userData->setWorkspace(workspace);
}

bool AppState::removeExpressionAgent(const QUuid& id)
{
    const std::optional<ExpressionAgent> agent = expressionAgent(id);
    if (!agent || agent->isBuiltIn || agent->origin == ExpressionAgentOrigin::officialAgent)
        return false;
    cancelRemoteCustomAgentSync(id);
    // Owed with or without an account, until a later sync finds it settled. The mark and the
    // removal are one write: a kill between two listed the assistant again, and its owed removal
    // took it away unannounced at a later start.
    ExpressionWorkspace workspace = m_userData->workspace();
    workspace.pendingRemoteDeletedAgentIDs.insert(id);
    takeOutAgent(workspace, id);
    m_userData->setWorkspace(workspace);
    configureHotkeys(false);

    m_analytics->logEvent(QStringLiteral("custom_agent_deleted"), analyticsAgentParameters(*agent));
    m_analytics->logEvent(QStringLiteral("extension_removed"),
        { { QStringLiteral("item_kind"), AnalyticsValue(QStringLiteral("custom_agent")) },
            { QStringLiteral("surface"), AnalyticsValue(QStringLiteral("agent_editor")) } });
    const bool hasAccount = m_account->hasFirebaseSession();
    m_runtimeStatus->setStatusMessage(
        custom_assistant_save::removedMessage(agent->mode, hasAccount, m_settingsModel->value().interfaceLanguage));
    if (hasAccount)
        enqueueRemoteCustomAgentDelete(*agent, agent->mode == ExpressionAgentMode::write);
    return true;
}

void AppState::removeRemoteUnavailableExpressionAgentsFromWorkspace(const QSet<QUuid>& ids)
{
    if (ids.isEmpty())
        return;
    ExpressionWorkspace workspace = m_userData->workspace();
    for (const ExpressionAgent& agent : std::as_const(workspace.agents)) {
        if (ids.contains(agent.id))
            cancelRemoteCustomAgentSync(agent.id);
    }
    workspace.agents.removeIf([&](const ExpressionAgent& agent) { return ids.contains(agent.id); });
    if (workspace.selectedAgentID && ids.contains(*workspace.selectedAgentID)) {
        const QList<ExpressionAgent> ordered = workspace.orderedAgents();
        workspace.selectedAgentID = ordered.isEmpty() ? std::nullopt : std::optional<QUuid>(ordered.first().id);
    }
    m_userData->setWorkspace(workspace);
    configureHotkeys(false);
}

} // namespace venkal
