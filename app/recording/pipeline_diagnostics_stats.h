#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace venkal {

struct PipelineTimingSnapshot;

// The timing aggregate of one pipeline profile. Averages are not stored: readers divide a
// total by its run count.
struct PipelineDiagnosticsStats {
    // The measurement version that fresh aggregates count in.
    static constexpr int currentTimingBreakdownVersion = 5;

    QString speechModelName;
    QString rewriteModelName;
    qint64 successfulRuns = 0;
    double totalEndToEndSeconds = 0.0;
    qint64 transcriptionRuns = 0;
    double totalTranscriptionSeconds = 0.0;
    qint64 rewriteRuns = 0;
    double totalRewriteSeconds = 0.0;
    qint64 deliveryRuns = 0;
    double totalDeliverySeconds = 0.0;
    std::optional<int> timingBreakdownVersion;

    // A fresh aggregate: every counter 0, counting in the current measurement version.
    static PipelineDiagnosticsStats fresh(const QString& speechModelName, const QString& rewriteModelName)
    {
        PipelineDiagnosticsStats stats;
        stats.speechModelName = speechModelName;
        stats.rewriteModelName = rewriteModelName;
        stats.timingBreakdownVersion = currentTimingBreakdownVersion;
        return stats;
    }

    // Adds one run. A run of another measurement version (absent is a version of its own)
    // first zeroes the counters and takes that version; a step's model name, when not blank,
    // becomes the aggregate's; durations at or below 0 add nothing.
    void record(const PipelineTimingSnapshot& timing);
    // Itself when it counts for exactly these names in the current version, else a fresh
    // aggregate for them.
    PipelineDiagnosticsStats normalized(const QString& speechName, const QString& rewriteName) const;

    bool operator==(const PipelineDiagnosticsStats&) const = default;
};

} // namespace venkal
