#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

// When a process started, from /proc/<pid>/stat (its start time in clock ticks after boot)
// and the boot time in /proc/stat ("btime"). The same process always gets the same date, and
// a later process that was given the same pid another one. Empty when the process is gone or
// the files cannot be read.
std::optional<QDateTime> processLaunchDate(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

// Field 22 of a /proc/<pid>/stat text. The command name (field 2) is in parentheses and may
// itself hold spaces and parentheses: fields are counted after its last closing parenthesis.
std::optional<std::uint64_t> processStartTicksFromStat(QByteArrayView stat);
// The "btime" line of /proc/stat: the boot time in seconds since the epoch.
std::optional<std::int64_t> bootTimeFromProcStat(QByteArrayView procStat);

} // namespace venkal
