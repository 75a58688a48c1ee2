#pragma once

#include "app/home/home_workflow_activity_snapshot.h"
#include "app/workflows/voice_command_plan_values.h"
#include "app/storage/scoped_defaults_data_store.h"

#include <QByteArray>
#include <QSet>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;

// The account's tally of successful action flows: one JSON snapshot in user defaults under
// "venkal.home-workflow-activity.v1", scoped by the account. Every operation is a synchronous
// read-modify-write of that value, written to disk without the defaults' coalescing delay; GUI
// thread.
class HomeWorkflowActivityStore {
public:
    static QString storageKey() { return QStringLiteral("venkal.home-workflow-activity.v1"); }
    static constexpr qsizetype recentActivityLimit = 20;
    static constexpr qsizetype replayProtectionLimit = 1024;

    using RecordResult = HomeWorkflowActivityRecordResult;

    explicit HomeWorkflowActivityStore(std::shared_ptr<UserDefaults> defaults);

    // Both names trimmed, blank as none. A value under the bare key is never taken into a
    // scope; one under the migration source is copied forward on the first read.
    void setNamespace(const std::optional<QString>& currentNamespace, const std::optional<QString>& migrationSourceNamespace);
    const ScopedDefaultsDataStore& storage() const { return m_storage; }

    // The stored snapshot normalized (and written back when that changed it); the empty one
    // when nothing is stored or it is not a snapshot at all. An activity that does not decode
    // is left out and the rest kept; the original bytes are kept aside once first.
    HomeWorkflowActivitySnapshot load();
    void save(const HomeWorkflowActivitySnapshot& snapshot);

    // Counts one successful run once per id: the count, the first-run date, the day buckets,
    // the replay list and a recent activity with the text's topic.
    RecordResult recordSuccessfulRun(const QUuid& id, const QDateTime& completedAt, const std::optional<QUuid>& agentID,
        const std::optional<QString>& outcomePreview);
    // A confirmed voice-command run (or an executed cast), under the identifier its savings
    // use too; it counts only when one of its outcomes was created or accepted.
    RecordResult recordPreviewCompletion(const QString& runID, const QList<VoiceCommandEffectState>& states,
        const std::optional<QUuid>& agentID, const QDateTime& completedAt);
    // Removes recent activities only: their runs stay counted and cannot count again.
    HomeWorkflowActivitySnapshot removeRecentActivities(const QSet<QUuid>& ids);
    // The recent activity of this run given its result's kind, destination and timings (these
    // cleaned as `normalizedDiagnostics` does; a value it already holds stays where none is
    // given); the stored snapshot unchanged when it lists no such activity.
    HomeWorkflowActivitySnapshot describeRecentActivity(const QUuid& id, std::optional<VoiceWorkflowIntentCategory> intentCategory,
        std::optional<HomeWorkflowDestination> destination,
        const std::optional<HomeWorkflowActivityDiagnostics>& diagnostics = std::nullopt);
    HomeWorkflowActivitySnapshot clearRecentActivities();

    // Count never below 0, activities newest first without repeated ids and cut to 20 (their
    // previews cleaned), buckets merged per day and sorted, run ids unique, every recent
    // activity's id among them, cut to 1024.
    static HomeWorkflowActivitySnapshot normalized(
        HomeWorkflowActivitySnapshot snapshot, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // One more success on the local day of `completedAt`, and in the assistant's bucket.
    static void recordSuccessfulRunBucket(HomeWorkflowActivitySnapshot& snapshot, const QDateTime& completedAt,
        const std::optional<QUuid>& agentID, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // White space collapsed and trimmed; empty gives none; beyond 48 characters the first 47
    // and an ellipsis.
    static std::optional<QString> normalizedTopicPreview(const std::optional<QString>& text);
    // Negative durations as 0, at least one result.
    static std::optional<HomeWorkflowActivityDiagnostics> normalizedDiagnostics(
        std::optional<HomeWorkflowActivityDiagnostics> diagnostics);

    static QByteArray encode(const HomeWorkflowActivitySnapshot& snapshot);
    // A snapshot whose root and lists have the right types; activities that do not decode are
    // left out and counted in `skippedActivities`.
    static std::optional<HomeWorkflowActivitySnapshot> decode(const QByteArray& bytes, int* skippedActivities = nullptr);

private:
    std::optional<QByteArray> storedData();

    ScopedDefaultsDataStore m_storage;
};

} // namespace venkal
