#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace venkal {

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

    bool operator==(const PipelineDiagnosticsStats&) const = default;
};

} // namespace venkal
