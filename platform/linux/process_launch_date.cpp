#include "platform/linux/process_launch_date.h"

#include <QFile>

#include <unistd.h>

namespace venkal {

namespace {

// /proc files report a size of 0: read until the end.
std::optional<QByteArray> readProcFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.readAll();
    if (content.isEmpty())
        return std::nullopt;
    return content;
}

std::optional<std::uint64_t> unsignedField(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t next = value * 10 + std::uint64_t(c - '0');
        if (next / 10 != value)
            return std::nullopt;
        value = next;
    }
    return value;
}

} // namespace

std::optional<std::uint64_t> processStartTicksFromStat(QByteArrayView stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || stat.indexOf('(') < 0 || stat.indexOf('(') > close)
        return std::nullopt;
    // After the command name: field 3 (state) onwards, separated by single spaces.
    QByteArrayView rest = stat.sliced(close + 1).trimmed();
    int field = 3;
    while (!rest.isEmpty()) {
        const qsizetype space = rest.indexOf(' ');
        const QByteArrayView value = space < 0 ? rest : rest.first(space);
        if (field == 22)
            return unsignedField(value.trimmed());
        if (space < 0)
            break;
        rest = rest.sliced(space + 1);
        ++field;
    }
    return std::nullopt;
}

std::optional<std::int64_t> bootTimeFromProcStat(QByteArrayView procStat)
{
    qsizetype start = 0;
    while (start < procStat.size()) {
        qsizetype end = procStat.indexOf('\n', start);
        if (end < 0)
            end = procStat.size();
        const QByteArrayView line = procStat.sliced(start, end - start);
        if (line.startsWith("btime ")) {
            const auto value = unsignedField(line.sliced(6).trimmed());
            if (value && *value <= std::uint64_t(INT64_MAX))
                return std::int64_t(*value);
            return std::nullopt;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<QDateTime> processLaunchDate(qint64 pid, const QString& procRoot)
{
    if (pid <= 0)
        return std::nullopt;
    const auto stat = readProcFile(procRoot + QStringLiteral("/%1/stat").arg(pid));
    const auto system = readProcFile(procRoot + QStringLiteral("/stat"));
    if (!stat || !system)
        return std::nullopt;
    const auto ticks = processStartTicksFromStat(*stat);
    const auto boot = bootTimeFromProcStat(*system);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || !boot || ticksPerSecond <= 0)
        return std::nullopt;
    const qint64 milliseconds = *boot * 1000 + qint64(*ticks * 1000 / std::uint64_t(ticksPerSecond));
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

} // namespace venkal
