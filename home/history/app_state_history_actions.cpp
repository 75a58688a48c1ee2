// The row actions of a history list: copy an entry's output, delete an input entry, delete a
// workflow run. Members of the hub, run by the Home page and the History sheet only.

#include "app/hub/app_state.h"

#include "app/assistants/history/expression_history_store.h"
#include "app/home/home_history_clearing.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "dictation/pipeline/opaque_text_pasteboard_copy.h"
#include "app/assistants/history/expression_history_entry.h"

#include <QCoreApplication>
#include <QPointer>

namespace venkal {

namespace {

QCoro::Task<void> copyHistoryOutput(QPointer<AppState> hub, std::shared_ptr<SystemPasteboard> pasteboard, QString text)
{
    QCoro::Task<bool> copying = OpaqueTextPasteboardCopy::copy(std::move(pasteboard), std::move(text));
    const bool copied = co_await std::move(copying);
    if (!hub)
        co_return;
    const VenkalCopy copy(hub->settingsModel().value().interfaceLanguage);
    hub->runtimeStatus().setStatusMessage(copied ? copy.text(QStringLiteral("已复制历史输出。"), QStringLiteral("Copied history output."))
                                                 : copy.text(QStringLiteral("复制失败"), QStringLiteral("Copy failed")));
}

QList<ExpressionHistoryEntry> withoutEntry(const QList<ExpressionHistoryEntry>& entries, const QUuid& id)
{
    QList<ExpressionHistoryEntry> kept;
    for (const ExpressionHistoryEntry& entry : entries) {
        if (entry.id != id)
            kept.append(entry);
    }
    return kept;
}

bool listsEntry(const QList<ExpressionHistoryEntry>& entries, const QUuid& id)
{
    return std::any_of(
        entries.cbegin(), entries.cend(), [&](const ExpressionHistoryEntry& entry) { return entry.id == id; });
}

QString deletedMessage(InterfaceLanguage language)
{
    return VenkalCopy(language).text(QStringLiteral("已删除这条历史记录。"), QStringLiteral("History entry deleted."));
}

} // namespace

void AppState::copyExpressionHistoryOutput(const QUuid& id)
{
    const QList<ExpressionHistoryEntry>& entries = recentExpressions();
    const auto found = std::find_if(
        entries.cbegin(), entries.cend(), [&](const ExpressionHistoryEntry& entry) { return entry.id == id; });
    if (found == entries.cend())
        return;
    // The text as it stands now: a later change of the history does not alter what is copied.
    QCoro::Task<void> running = copyHistoryOutput(QPointer<AppState>(this), pasteboard(), found->outputText);
    QCoro::connect(std::move(running), this, [] { });
}

void AppState::deleteExpressionHistory(const QUuid& id)
{
    const QList<ExpressionHistoryEntry> remaining = withoutEntry(recentExpressions(), id);
    if (remaining.size() == recentExpressions().size())
        return;
    storeRecentExpressions(remaining);
    forgetLearningCardOutcomes(QSet<QUuid> { id });
    runtimeStatus().setStatusMessage(deletedMessage(settingsModel().value().interfaceLanguage));
}

void AppState::deleteHomeWorkflowHistory(const QUuid& id)
{
    const bool isHistoryEntry = listsEntry(homeWorkflowHistoryEntries(), id);
    if (!isHistoryEntry) {
        const QList<HomeWorkflowActivity>& activities = userData().homeWorkflowActivitySnapshot().recentActivities;
        const bool isActivity = std::any_of(activities.cbegin(), activities.cend(),
            [&](const HomeWorkflowActivity& activity) { return activity.id == id; });
        if (!isActivity)
            return;
    }
    if (HomeWorkflowActivityRecord* activity = services().home ? services().home->workflowActivity() : nullptr)
        activity->removeRecentActivities(QSet<QUuid> { id });
    if (isHistoryEntry) {
        storeRecentExpressions(withoutEntry(recentExpressions(), id));
        forgetLearningCardOutcomes(QSet<QUuid> { id });
    }
    runtimeStatus().setStatusMessage(deletedMessage(settingsModel().value().interfaceLanguage));
}

} // namespace venkal
