#pragma once

#include "app/home/home_workflow_activity_snapshot.h"
#include "app/storage/scoped_defaults_data_store.h"

#include <QByteArray>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;

// The account's tally of successful action flows: one JSON snapshot in user defaults under
// "venkal.home-workflow-activity.v1", scoped by the account. Synchronous read-modify-write;
// GUI thread.
class HomeWorkflowActivityStore {
public:
    static QString storageKey() { return QStringLiteral("venkal.home-workflow-activity.v1"); }
    static constexpr qsizetype recentActivityLimit = 20;
    static constexpr qsizetype replayProtectionLimit = 1024;

    explicit HomeWorkflowActivityStore(std::shared_ptr<UserDefaults> defaults);

    ScopedDefaultsDataStore& storage() { return m_storage; }

    // The stored snapshot normalized (and written back when that changed it); the empty one
    // when nothing is stored or it does not decode.
    HomeWorkflowActivitySnapshot load();
    void save(const HomeWorkflowActivitySnapshot& snapshot);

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

    static QByteArray encode(const HomeWorkflowActivitySnapshot& snapshot);
    static std::optional<HomeWorkflowActivitySnapshot> decode(const QByteArray& bytes);

private:
    ScopedDefaultsDataStore m_storage;
};

} // namespace venkal
