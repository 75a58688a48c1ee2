#pragma once

#include "app/home/home_trend_value.h"
#include "app/home/home_workflow_destination.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QTimeZone>
#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace venkal {

// The cloud speech recognition that transcribed a run.
enum class HomeWorkflowCloudSTTProvider { elevenLabs, azureOpenAI };

template <> struct RawValueTable<HomeWorkflowCloudSTTProvider> {
    static constexpr std::array<const char*, 2> names { "elevenLabs", "azureOpenAI" };
};

// A run's timings in whole milliseconds, kept in internal test mode only.
struct HomeWorkflowActivityDiagnostics {
    qint64 endToEndMilliseconds = 0;
    std::optional<qint64> backendMilliseconds;
    std::optional<qint64> sttMilliseconds;
    std::optional<qint64> classificationMilliseconds;
    std::optional<qint64> llmMilliseconds;
    std::optional<HomeWorkflowCloudSTTProvider> cloudSTTProvider;
    std::optional<qint64> audioDurationMilliseconds;
    qint64 resultCount = 1;

    bool operator==(const HomeWorkflowActivityDiagnostics&) const = default;
};

// One successful action flow among the dashboard's recent activities. Members this build does
// not know stay in `otherFields` as read and are written back unchanged.
struct HomeWorkflowActivity {
    QUuid id;
    QDateTime completedAt;
    std::optional<QUuid> agentID;
    std::optional<VoiceWorkflowIntentCategory> intentCategory;
    std::optional<HomeWorkflowDestination> destination;
    std::optional<QString> outcomePreview;
    std::optional<HomeWorkflowActivityDiagnostics> diagnostics;
    QJsonObject otherFields;

    bool operator==(const HomeWorkflowActivity&) const = default;
};

// Successes of one local day.
struct HomeWorkflowActivityDayBucket {
    QDateTime dayStart;
    qint64 successfulRunCount = 0;

    bool operator==(const HomeWorkflowActivityDayBucket&) const = default;
};

// One assistant's successes of one local day.
struct HomeWorkflowAgentActivityDayBucket {
    QUuid agentID;
    QDateTime dayStart;
    qint64 successfulRunCount = 0;

    bool operator==(const HomeWorkflowAgentActivityDayBucket&) const = default;
};

// The workflow activity shown on the dashboard.
struct HomeWorkflowActivitySnapshot {
    qint64 successfulRunCount = 0;
    std::optional<QDateTime> firstSuccessfulRunAt;
    // Newest first, unique by id, at most 20.
    QList<HomeWorkflowActivity> recentActivities;
    // Runs already counted, newest first, at most 1024: a run is never counted twice.
    QList<QUuid> recordedSuccessfulRunIDs;
    QList<HomeWorkflowActivityDayBucket> dailyBuckets;
    QList<HomeWorkflowAgentActivityDayBucket> agentDailyBuckets;

    static HomeWorkflowActivitySnapshot empty() { return {}; }

    // The assistant's successes in the `dayCount` local days ending today, moved back by
    // `offsetWindows` whole windows (a negative offset counts as none).
    qint64 successfulRunSummary(const QUuid& agentID, int dayCount, int offsetWindows, const QTimeZone& zone,
        const QDateTime& now) const;
    // One point per stored day of the assistant, oldest first; days without a success are
    // not filled in.
    QList<HomeTrendValue> agentAllTimeTrendValues(const QUuid& agentID) const;

    bool operator==(const HomeWorkflowActivitySnapshot&) const = default;
};

// What recording a run gives back: the snapshot after it, published either way, and whether
// this call counted the run (its savings and usage follow only then).
struct HomeWorkflowActivityRecordResult {
    HomeWorkflowActivitySnapshot snapshot;
    bool didRecord = false;

    bool operator==(const HomeWorkflowActivityRecordResult&) const = default;
};

} // namespace venkal
