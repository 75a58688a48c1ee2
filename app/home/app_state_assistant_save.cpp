// The hub's save of an assistant edited anywhere: validation, the local write, the backend
// state and synchronisation of a custom assistant, analytics and the status line.

#include "app/hub/app_state.h"

#include "app/account/hub_account_state.h"
#include "app/errors/app_error_details.h"
#include "app/errors/caught_error.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/analytics/analytics_values.h"
#include "app/assistants/agents/expression_agent_remote_sync_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/assistants/official/official_agent_catalog.h"
#include "app/home/custom_assistant_save.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/storage/file_store_written.h"
#include "app/shell/runtime_status_model.h"

#include <QPointer>

#include <utility>

namespace venkal {

namespace {

QString originWord(ExpressionAgentOrigin origin)
{
    switch (origin) {
    case ExpressionAgentOrigin::custom:
        return QStringLiteral("custom");
    case ExpressionAgentOrigin::coreBuiltin:
        return QStringLiteral("core_builtin");
    case ExpressionAgentOrigin::officialMarket:
        return QStringLiteral("official_market");
    case ExpressionAgentOrigin::officialAgent:
        return QStringLiteral("official_agent");
    }
    return QStringLiteral("custom");
}

} // namespace

std::optional<QUuid> AppState::upsertExpressionAgent(const ExpressionAgent& agent)
{
    const std::optional<ExpressionAgent> validated = validatedExpressionAgentForSave(agent);
    if (!validated)
        return std::nullopt;
    const InterfaceLanguage language = m_settingsModel->value().interfaceLanguage;

    // An official agent is only ever edited here: one that left the workspace meanwhile is
    // not brought back.
    if (validated->origin == ExpressionAgentOrigin::officialAgent) {
        if (!expressionAgent(validated->id))
            return std::nullopt;
        return persistExpressionAgentLocally(*validated, std::nullopt).id;
    }
    if (validated->isBuiltIn) {
        const ExpressionAgent stored = persistExpressionAgentLocally(*validated, std::nullopt);
        m_runtimeStatus->setStatusMessage(custom_assistant_save::savedAssistantMessage(stored.name, language));
        return stored.id;
    }

    const std::optional<ExpressionAgent> previous = expressionAgent(validated->id);
    const QString saveMode = custom_assistant_save::saveMode(previous.has_value());
    const bool hasAccount = m_account->hasFirebaseSession();
    std::optional<ExpressionAgentRemoteSyncState> previousState;
    if (previous)
        previousState = previous->remoteSyncState;
    ExpressionAgent toStore = *validated;
    // What the backend last held is the sync's to know, never the draft's: an editor opened
    // before a write ended carries an older time, which would make the next write take the
    // backend's copy for another device's change.
    toStore.remoteUpdatedAt = previous ? previous->remoteUpdatedAt : std::nullopt;
    toStore.remoteUnansweredCopyDigest = previous ? previous->remoteUnansweredCopyDigest : std::nullopt;
    toStore.remoteSyncState
        = custom_assistant_save::remoteSyncStateAfterSave(previousState, hasAccount, validated->origin);
    const ExpressionAgent stored = persistExpressionAgentLocally(toStore, std::nullopt);

    if (hasAccount)
        enqueueRemoteCustomAgentSync(stored, saveMode);
    AnalyticsParameters parameters = analyticsAgentParameters(stored);
    parameters.insert_or_assign(QStringLiteral("save_mode"), AnalyticsValue(saveMode));
    parameters.insert_or_assign(QStringLiteral("has_shortcut"), AnalyticsValue(!stored.shortcut.isOff()));
    parameters.insert_or_assign(
        QStringLiteral("sync_status"), AnalyticsValue(rawValue(stored.remoteSyncState)));
    m_analytics->logEvent(QStringLiteral("custom_agent_saved"), parameters);
    if (saveMode == QLatin1String("create"))
        trackCustomAgentExtensionAdded();
    m_runtimeStatus->setStatusMessage(hasAccount ? customAgentPendingSyncStatusMessage(stored)
                                                 : custom_assistant_save::savedLocallyMessage(stored.name, language));
    return stored.id;
}

std::optional<ExpressionAgent> AppState::validatedExpressionAgentForSave(const ExpressionAgent& agent)
{
    const InterfaceLanguage language = m_settingsModel->value().interfaceLanguage;
    ExpressionAgent completed = agent.normalized().applyingBuiltInDefinition(language);
    // Cleaned before anything is counted or stored: what the person pasted goes to the backend
    // and the other devices, whose import would clean it, and the two would show different texts.
    completed.name = custom_assistant_save::cleanedLine(completed.name);
    completed.summary = custom_assistant_save::cleanedLine(completed.summary);
    completed.instructions = custom_assistant_save::cleanedText(completed.instructions);
    std::optional<QString> refusal = custom_assistant_save::refusal(completed, language);
    // The check the shortcut recorder made: the shortcut rules, then the other owners of the
    // shortcut, the assistant itself left out.
    if (!refusal) {
        if (const std::optional<HotkeyValidationFeedback> feedback
            = shortcutValidationFeedback(completed.shortcut, ShortcutValidationScope::agent(completed.id)))
            refusal = feedback->message;
    }
    if (refusal) {
        m_runtimeStatus->setStatusMessage(*refusal);
        return std::nullopt;
    }
    return completed;
}

ExpressionAgent AppState::persistExpressionAgentLocally(const ExpressionAgent& agent, const std::optional<QUuid>& replacing)
{
    ExpressionAgent stored = agent.normalized().applyingBuiltInDefinition(m_settingsModel->value().interfaceLanguage);
    ExpressionWorkspace workspace = m_userData->workspace();
    qsizetype index = -1;
    for (qsizetype i = 0; i < workspace.agents.size(); ++i) {
        const QUuid& id = workspace.agents.at(i).id;
        if ((replacing && id == *replacing) || id == stored.id) {
            index = i;
            break;
        }
    }
    if (index >= 0) {
        stored.sortOrder = workspace.agents.at(index).sortOrder;
        workspace.agents[index] = stored;
    } else {
        QList<int> sortOrders;
        for (const ExpressionAgent& existing : workspace.agents)
            sortOrders.append(int(existing.sortOrder));
        stored.sortOrder = nextExpressionAgentSortOrder(sortOrders);
        workspace.agents.append(stored);
    }
    if (!workspace.selectedAgentID || (replacing && *workspace.selectedAgentID == *replacing))
        workspace.selectedAgentID = stored.id;
    m_userData->setWorkspace(workspace);
    // The workspace's own normalisation may have renumbered or cleaned it.
    return expressionAgent(stored.id).value_or(stored);
}

void AppState::presentAssistantSyncNotice(const QString& message)
{
    // A window closed for days must not collect a backlog: the newest few say what matters.
    constexpr qsizetype kept = 5;
    m_assistantSyncNotices.removeAll(message);
    m_assistantSyncNotices.append(message);
    if (m_assistantSyncNotices.size() > kept)
        m_assistantSyncNotices.remove(0, m_assistantSyncNotices.size() - kept);
    emit assistantSyncNoticeAdded();
}

QStringList AppState::takeAssistantSyncNotices()
{
    return std::exchange(m_assistantSyncNotices, {});
}

void AppState::recordFirebaseAgentDebugMessage(
    const CaughtError& error, const QString& operation, const QHash<QString, QString>& context)
{
    Q_UNUSED(operation);
    if (!VenkalRuntimeFeatures::internalTestMode())
        return;
    const AppErrorDetails details = caughtErrorDetails(error, m_settingsModel->value().interfaceLanguage);
    QStringList items { QStringLiteral("localized_message: ") + localizedErrorMessage(error) };
    if (details.errorType)
        items << QStringLiteral("error_type: ") + *details.errorType;
    if (details.nsDomain)
        items << QStringLiteral("ns_domain: ") + *details.nsDomain;
    if (details.nsCode)
        items << QStringLiteral("ns_code: ") + QString::number(*details.nsCode);
    if (details.httpStatus)
        items << QStringLiteral("http_status: ") + QString::number(*details.httpStatus);
    if (details.serverDetail)
        items << QStringLiteral("server_detail:\n") + *details.serverDetail;
    items << QStringLiteral("context:");
    QStringList keys = context.keys();
    keys.sort();
    for (const QString& key : keys)
        items << key + QStringLiteral(": ") + context.value(key);
    m_account->setFirebaseAgentDebugMessage(items.join(QLatin1Char('\n')));
}

void AppState::enqueueRemoteCustomAgentSync(const ExpressionAgent& agent, const QString& saveMode)
{
    // A new attempt: the last failure's report no longer describes what is going on.
    if (VenkalRuntimeFeatures::internalTestMode())
        m_account->setFirebaseAgentDebugMessage(QString());
    const int revision = m_userData->advanceCustomAgentRemoteSyncRevision(agent.id);
    const QUuid generation = m_account->agentAccountGeneration();
    if (const auto running = m_userData->customAgentRemoteSyncTasks().constFind(agent.id);
        running != m_userData->customAgentRemoteSyncTasks().constEnd())
        running->cancel();
    const HubTaskHandle handle = HubTaskHandle::start();
    m_userData->setCustomAgentRemoteSyncTask(agent.id, handle);
    // Started on a later turn of the event loop, like every task the hub starts.
    QPointer<AppState> weakSelf(this);
    QMetaObject::invokeMethod(
        this,
        [weakSelf, handle, agent, saveMode, revision, generation] {
            if (!weakSelf || handle.isCancelled() || !weakSelf->m_services.assistants)
                return;
            weakSelf->m_services.assistants->syncCustomAgent(agent, saveMode, revision, generation, handle);
        },
        Qt::QueuedConnection);
}

std::optional<HubTaskHandle> AppState::remoteCustomAgentSyncTask(const QUuid& agentID) const
{
    const QHash<QUuid, HubTaskHandle>& tasks = m_userData->customAgentRemoteSyncTasks();
    const auto found = tasks.constFind(agentID);
    if (found == tasks.constEnd())
        return std::nullopt;
    return *found;
}

void AppState::cancelRemoteCustomAgentSync(const QUuid& agentID)
{
    m_userData->cancelRemoteCustomAgentSync(agentID);
}

void AppState::enqueueRemoteCustomAgentDelete(const ExpressionAgent& agent, bool hardDelete)
{
    const QUuid generation = m_account->agentAccountGeneration();
    if (const auto running = m_userData->customAgentRemoteDeleteTasks().constFind(agent.id);
        running != m_userData->customAgentRemoteDeleteTasks().constEnd())
        running->cancel();
    const HubTaskHandle handle = HubTaskHandle::start();
    m_userData->setCustomAgentRemoteDeleteTask(agent.id, handle);
    QPointer<AppState> weakSelf(this);
    QMetaObject::invokeMethod(
        this,
        [weakSelf, handle, agent, hardDelete, generation] {
            if (!weakSelf || handle.isCancelled() || !weakSelf->m_services.assistants)
                return;
            weakSelf->m_services.assistants->deleteCustomAgent(agent, hardDelete, generation, handle);
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> AppState::workspaceWritten()
{
    auto writing = writtenToDisk([store = m_workspaceStore.get()](std::function<void(bool)> done) { store->afterWriting(std::move(done)); });
    co_return co_await std::move(writing);
}

QString AppState::customAgentPendingSyncStatusMessage(const ExpressionAgent& agent) const
{
    return custom_assistant_save::pendingSyncMessage(
        agent.mode, agent.remoteSyncState, m_settingsModel->value().interfaceLanguage);
}

void AppState::trackCustomAgentExtensionAdded()
{
    m_analytics->logEvent(QStringLiteral("extension_added"),
        { { QStringLiteral("item_kind"), AnalyticsValue(QStringLiteral("custom_agent")) },
            { QStringLiteral("surface"), AnalyticsValue(QStringLiteral("agent_editor")) } });
}

AnalyticsParameters AppState::analyticsAgentParameters(const ExpressionAgent& agent) const
{
    const AnalyticsAgentFacts facts { agent.id, agent.mode, agent.origin, agent.sourceOfficialAgentID, agent.isBuiltIn };
    const QString authState = analyticsAuthState(m_account->firebaseAuthenticatedUser());
    AnalyticsParameters parameters {
        { QStringLiteral("agent_id"), AnalyticsValue(agent.id.toString(QUuid::WithoutBraces).toLower()) },
        { QStringLiteral("agent_kind"), AnalyticsValue(analyticsAgentKind(facts)) },
        { QStringLiteral("agent_origin"), AnalyticsValue(originWord(agent.origin)) },
        { QStringLiteral("agent_mode"), AnalyticsValue(analyticsAgentModeWord(agent.mode)) },
        { QStringLiteral("agent_built_in"), AnalyticsValue(agent.isBuiltIn) },
        // The catalog's version and template hash of an official agent are not part of the
        // stored record in this build: those keys stay absent.
        { QStringLiteral("official_agent_id"), std::nullopt },
        { QStringLiteral("auth_state"), AnalyticsValue(authState) },
    };
    if (const std::optional<QString> official = analyticsOfficialAgentID(facts))
        parameters.insert_or_assign(QStringLiteral("official_agent_id"), AnalyticsValue(*official));
    // The category of the template the assistant was made from, when the shipped templates hold it.
    if (const OfficialAgentTemplate* found = analyticsOfficialAgentTemplate(agent, OfficialAgentCatalog::bundled()))
        parameters.insert_or_assign(QStringLiteral("official_agent_category"), AnalyticsValue(rawValue(found->category)));
    return parameters;
}

} // namespace venkal
