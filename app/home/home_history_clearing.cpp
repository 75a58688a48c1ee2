#include "app/home/home_history_clearing.h"

#include "app/assistants/history/expression_history_store.h"
#include "app/localization/venkal_copy.h"

namespace venkal {

HomeHistoryClearing::HomeHistoryClearing(
    HomeHistoryClearingHost& host, ExpressionHistoryStore& historyStore, HomeWorkflowActivityRecord& activity)
    : m_host(host), m_historyStore(historyStore), m_activity(activity)
{ }

bool HomeHistoryClearing::clearHomeInputHistory(const QList<ExpressionHistoryEntry>& homeInputHistoryEntries,
    InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const QSet<QUuid> ids = historyEntryIDs(homeInputHistoryEntries);
    if (ids.isEmpty())
        return false;
    removeFromHistory(ids);
    m_host.setStatusMessage(VenkalCopy(language, catalog)
                                .text(QStringLiteral("已清空输入历史。"), QStringLiteral("Input history cleared.")));
    return true;
}

bool HomeHistoryClearing::clearHomeWorkflowHistory(const QList<ExpressionHistoryEntry>& homeWorkflowHistoryEntries,
    InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const QSet<QUuid> ids = historyEntryIDs(homeWorkflowHistoryEntries);
    if (ids.isEmpty() && !m_activity.hasRecentActivities())
        return false;
    m_activity.clearRecentActivities();
    removeFromHistory(ids);
    m_host.setStatusMessage(
        VenkalCopy(language, catalog)
            .text(QStringLiteral("已清空工作流记录。"), QStringLiteral("Workflow history cleared.")));
    return true;
}

void HomeHistoryClearing::removeFromHistory(const QSet<QUuid>& entryIDs)
{
    QList<ExpressionHistoryEntry> remaining;
    for (const ExpressionHistoryEntry& entry : m_host.historyEntries()) {
        if (!entryIDs.contains(entry.id))
            remaining.append(entry);
    }
    m_host.setRecentExpressions(remaining);
    m_historyStore.save(m_host.historyEntries());
    m_host.forgetLearningCardOutcomes(entryIDs);
}

} // namespace venkal
