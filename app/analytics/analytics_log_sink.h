#pragma once

#include "app/analytics/analytics_service.h"

#include <QString>

#include <memory>
#include <optional>

namespace venkal {

// The analytics client of this desktop: a local log of one JSON object a line, written in call
// order by a thread of its own, so the caller never waits on the disk. Nothing leaves the
// machine. Each line carries "time" (UTC, ISO 8601 with milliseconds) and one of: "event" with
// its "parameters" (Booleans as the texts "true" and "false"), "user_id" (null when cleared),
// or "user_property" with its "value" (null when cleared). The file is the owner's alone
// (0600, never opened through a symbolic link); past `maximumFileBytes` it is renamed to
// "<file>.1", replacing the one before, and a new file begins.
class AnalyticsLogSink {
public:
    static constexpr qint64 defaultMaximumFileBytes = 2 * 1024 * 1024;

    explicit AnalyticsLogSink(QString filePath, qint64 maximumFileBytes = defaultMaximumFileBytes);
    // Writes every line still waiting, then ends the thread.
    ~AnalyticsLogSink();

    AnalyticsLogSink(const AnalyticsLogSink&) = delete;
    AnalyticsLogSink& operator=(const AnalyticsLogSink&) = delete;

    // "<XDG state home>/<bundle>/logs/analytics.jsonl".
    static QString standardFilePath();

    const QString& filePath() const { return m_filePath; }

    void writeEvent(const QString& name, const AnalyticsEventParameters& parameters);
    void writeUserID(const std::optional<QString>& userID);
    void writeUserProperty(const QString& name, const std::optional<QString>& value);
    // Returns once every line handed over before the call is on the disk (or failed).
    void flush();

private:
    struct Worker;

    QString m_filePath;
    std::unique_ptr<Worker> m_worker;
};

} // namespace venkal
