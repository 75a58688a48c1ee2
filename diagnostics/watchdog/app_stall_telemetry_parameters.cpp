#include "diagnostics/watchdog/app_stall_telemetry_parameters.h"

namespace venkal {
namespace {

constexpr qint64 kMaximumEvents = 30;
constexpr qint64 kShortestMilliseconds = 250;

QString stageWord(AppResponsivenessStage stage)
{
    switch (stage) {
    case AppResponsivenessStage::idle:
        return QStringLiteral("idle");
    case AppResponsivenessStage::recordingStartup:
        return QStringLiteral("recording_startup");
    case AppResponsivenessStage::recording:
        return QStringLiteral("recording");
    case AppResponsivenessStage::processing:
        return QStringLiteral("processing");
    case AppResponsivenessStage::stoppingAudio:
        return QStringLiteral("stopping_audio");
    case AppResponsivenessStage::accessibilityRead:
        break;
    }
    return QStringLiteral("accessibility_read");
}

} // namespace

QString stallDurationBucket(qint64 durationMilliseconds)
{
    if (durationMilliseconds < 500)
        return QStringLiteral("250_500");
    if (durationMilliseconds < 1000)
        return QStringLiteral("500_1000");
    if (durationMilliseconds < 5000)
        return QStringLiteral("1000_5000");
    return QStringLiteral("5000_plus");
}

std::optional<QMap<QString, QString>> stallTelemetryParameters(
    AppStallTelemetry& telemetry, const AppResponsivenessRecord& record, AppStallTelemetrySource source)
{
    using Status = AppResponsivenessRecord::Status;
    const bool heartbeat = source == AppStallTelemetrySource::heartbeat;
    if (record.status != (heartbeat ? Status::previousSessionUnresponsive : Status::recovered))
        return std::nullopt;
    if (telemetry.reportedCount >= kMaximumEvents || record.durationMilliseconds < kShortestMilliseconds)
        return std::nullopt;
    telemetry.reportedCount += 1;
    return QMap<QString, QString> { { QStringLiteral("stage"), stageWord(record.stage) },
        { QStringLiteral("duration_bucket"), stallDurationBucket(record.durationMilliseconds) },
        { QStringLiteral("status"), heartbeat ? QStringLiteral("unresponsive") : QStringLiteral("recovered") } };
}

} // namespace venkal
