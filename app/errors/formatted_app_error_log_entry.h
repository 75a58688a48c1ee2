#pragma once

#include "app/errors/app_error_log_entry.h"

#include <QDateTime>
#include <QString>

namespace venkal {

// The instant in the internet form of ISO 8601, in UTC, to the whole second:
// "2026-12-16T20:00:35Z".
QString errorLogTimestampText(const QDateTime& instant);

// The plain text of one entry, as the error center copies it: "time: ", "title: ",
// "detail: " and "area: " lines, then the error facts that are present ("error_type: ",
// "ns_domain: ", "ns_code: ", "http_status: "), a non-empty server detail under
// "server_detail:" on the lines that follow it, and a non-empty context under "context:",
// one "key: value" line per pair in key order. Lines are joined by a line feed, with none at
// the end.
QString formattedAppErrorLogEntry(const AppErrorLogEntry& entry);

} // namespace venkal
