#pragma once

#include "app/lifecycle/app_stall_telemetry.h"
#include "diagnostics/watchdog/app_responsiveness_record.h"

#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

// Which watchdog a record comes from.
enum class AppStallTelemetrySource { stall, heartbeat };

// The "app_main_thread_stall" parameters of a record ("stage", "duration_bucket", "status"),
// or none: a heartbeat sends only a hang an earlier run left ("unresponsive"), the stall
// watchdog only a recovery ("recovered"); below 250 ms nothing, and nothing after 30 events.
// Only a record that gives parameters counts toward the 30.
std::optional<QMap<QString, QString>> stallTelemetryParameters(
    AppStallTelemetry& telemetry, const AppResponsivenessRecord& record, AppStallTelemetrySource source);

// "250_500", "500_1000", "1000_5000" or "5000_plus".
QString stallDurationBucket(qint64 durationMilliseconds);

} // namespace venkal
