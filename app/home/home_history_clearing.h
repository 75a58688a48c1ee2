#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/home/home_workflow_activity_snapshot.h"
#include "app/localization/interface_language.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

class ExpressionHistoryStore;
enum class HomeWorkflowDestination;
enum class VoiceWorkflowIntentCategory;

// What the clearing operations change on the hub.
class HomeHistoryClearingHost {
public:
    virtual ~HomeHistoryClearingHost() = default;
    // The history model's entries.
    virtual QList<ExpressionHistoryEntry> historyEntries() const = 0;
    // The hub's `recentExpressions` write, which puts the entries into the history model.
    virtual void setRecentExpressions(const QList<ExpressionHistoryEntry>& entries) = 0;
    // Correction learning's `forgetLearningCardOutcomes` for the removed entries.
    virtual void forgetLearningCardOutcomes(const QSet<QUuid>& entryIDs) = 0;
    // The hub's status line.
    virtual void setStatusMessage(const QString& message) = 0;
};

// The Home page's record of voice-workflow activity: the hub's observed snapshot and the
// store behind it.
class HomeWorkflowActivityRecord {
public:
    virtual ~HomeWorkflowActivityRecord() = default;
    // Whether the hub's observed snapshot lists recent activities.
    virtual bool hasRecentActivities() const = 0;
    // Loads the stored snapshot. When it lists recent activities: empties that list,
    // normalizes the snapshot, saves it and keeps the normalized one; otherwise keeps the
    // loaded one unchanged. Then sets the hub's observed snapshot to the kept one. The run
    // count, first-run date, recorded run identifiers and day buckets stay as they were.
    virtual void clearRecentActivities() = 0;
    // Removes these runs from the recent activities of the stored snapshot and sets the hub's
    // observed snapshot to the one the store returns. The runs stay counted.
    virtual void removeRecentActivities(const QSet<QUuid>& ids) = 0;
    // Gives the recent activity of this run, when the stored snapshot lists it, the kind of
    // result it made, where it went and (internal test builds only) its timings, and sets the
    // hub's observed snapshot to the stored one. Without a store nothing happens.
    virtual void describeRecentActivity(const QUuid& id, std::optional<VoiceWorkflowIntentCategory> intentCategory,
        std::optional<HomeWorkflowDestination> destination, const std::optional<HomeWorkflowActivityDiagnostics>& diagnostics)
    {
        Q_UNUSED(id);
        Q_UNUSED(intentCategory);
        Q_UNUSED(destination);
        Q_UNUSED(diagnostics);
    }
};

// The Home page's two clearing operations: remove the listed entries from the history (and,
// for workflow runs, the recent workflow activities), save, and confirm in the status line.
class HomeHistoryClearing {
public:
    HomeHistoryClearing(
        HomeHistoryClearingHost& host, ExpressionHistoryStore& historyStore, HomeWorkflowActivityRecord& activity);

    // Removes the entries the Home page lists as input history (`homeInputHistoryEntries`).
    // With none listed, does nothing at all: no write, no status message. Whether it cleared.
    bool clearHomeInputHistory(const QList<ExpressionHistoryEntry>& homeInputHistoryEntries, InterfaceLanguage language,
        const LocalizedTextLookup& catalog = {});

    // Removes the entries the Home page lists as workflow runs (`homeWorkflowHistoryEntries`)
    // and the recent workflow activities. Does nothing only when there are neither; with
    // activities alone it still saves the unchanged history. Whether it cleared.
    bool clearHomeWorkflowHistory(const QList<ExpressionHistoryEntry>& homeWorkflowHistoryEntries,
        InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

private:
    void removeFromHistory(const QSet<QUuid>& entryIDs);

    HomeHistoryClearingHost& m_host;
    ExpressionHistoryStore& m_historyStore;
    HomeWorkflowActivityRecord& m_activity;
};

} // namespace venkal
