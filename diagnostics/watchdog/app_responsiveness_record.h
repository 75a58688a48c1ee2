#pragma once

#include "app/lifecycle/app_responsiveness_stage.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace venkal {

// "idle", "recordingStartup", "recording", "processing", "stoppingAudio", "accessibilityRead".
QString responsivenessStageRawValue(AppResponsivenessStage stage);
std::optional<AppResponsivenessStage> responsivenessStageFromRaw(const QString& raw);

// What one watchdog observed of one stall of the main thread.
struct AppResponsivenessRecord {
    enum class Status {
        // Detected and not yet over when the record was made: the only status a file holds.
        unresponsive,
        // The main thread ran the probe again after a stall.
        recovered,
        // An unresponsive record an earlier run of the process left behind.
        previousSessionUnresponsive,
    };

    static constexpr qint64 maximumDurationSeconds = 3600;

    // The duration is clamped to 0 ... 3600 s (not finite counts as 3600) and truncated toward
    // zero, in whole seconds and in milliseconds; a version or build that is not 1 to 32 of the
    // characters "0123456789." becomes "unknown".
    AppResponsivenessRecord(Status status, AppResponsivenessStage stage, double durationSeconds,
        const QString& appVersion, const QString& appBuild);

    qint64 schemaVersion = 1;
    Status status = Status::unresponsive;
    AppResponsivenessStage stage = AppResponsivenessStage::idle;
    qint64 durationSeconds = 0;
    qint64 durationMilliseconds = 0;
    QString appVersion;
    QString appBuild;

    // One compact object of six keys ("durationMilliseconds" is not written).
    QByteArray encoded() const;
    // Nothing when a key is missing or of the wrong type, a status or stage is unknown, or
    // the seconds in milliseconds would not fit; the milliseconds are the seconds times 1000.
    static std::optional<AppResponsivenessRecord> decoded(const QByteArray& bytes);

    static QString rawValue(Status status);
    static QString version(const QString& text);

    bool operator==(const AppResponsivenessRecord&) const = default;

private:
    AppResponsivenessRecord() = default;
};

} // namespace venkal
