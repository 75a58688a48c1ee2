#include "program/startup_trace.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcStartupTrace, "venkal.startup")

namespace venkal::StartupTrace {
namespace {

// When the process was made, on CLOCK_BOOTTIME in nanoseconds (the kernel counts in clock
// ticks: 10 ms steps); 0 when /proc cannot tell.
std::atomic<long long> execAtNs { 0 };
std::atomic<long long> mainAtNs { 0 };

long long clockNs(clockid_t clock)
{
    timespec now {};
    ::clock_gettime(clock, &now);
    return (long long)now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

long long processStartNs()
{
    std::FILE* file = std::fopen("/proc/self/stat", "re");
    if (!file)
        return 0;
    char line[1024] = {};
    const size_t read = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[read] = '\0';
    // Field 22, counted after the command name's closing parenthesis (field 2).
    const char* cursor = std::strrchr(line, ')');
    if (!cursor)
        return 0;
    for (int field = 2; field < 22 && cursor; ++field)
        cursor = std::strchr(cursor + 1, ' ');
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!cursor || ticksPerSecond <= 0)
        return 0;
    const unsigned long long ticks = std::strtoull(cursor + 1, nullptr, 10);
    return (long long)(ticks * 1'000'000'000ULL / (unsigned long long)ticksPerSecond);
}

}  // namespace

void begin()
{
    mainAtNs = clockNs(CLOCK_BOOTTIME);
    execAtNs = processStartNs();
}

void mark(const char* what)
{
    if (!lcStartupTrace().isDebugEnabled())
        return;
    const long long origin = execAtNs.load() != 0 ? execAtNs.load() : mainAtNs.load();
    if (origin == 0)
        return;
    static std::atomic<bool> mainReported { false };
    if (!mainReported.exchange(true) && execAtNs.load() != 0) {
        qCDebug(lcStartupTrace, "%.0f ms after exec (±10 ms): main() entered", double(mainAtNs.load() - origin) / 1e6);
    }
    const double wallMs = double(clockNs(CLOCK_BOOTTIME) - origin) / 1e6;
    const double cpuMs = double(clockNs(CLOCK_PROCESS_CPUTIME_ID)) / 1e6;
    const double threadMs = double(clockNs(CLOCK_THREAD_CPUTIME_ID)) / 1e6;
    qCDebug(lcStartupTrace, "%.1f ms after exec, cpu %.1f ms (%.1f ms on this thread): %s", wallMs, cpuMs, threadMs, what);
}

void threadNames(const char* when)
{
    if (!lcStartupTrace().isDebugEnabled())
        return;
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    names.sort();
    qCDebug(lcStartupTrace).noquote() << QStringLiteral("%1 threads %2: %3").arg(names.size()).arg(QString::fromUtf8(when), names.join(QStringLiteral(", ")));
}

}  // namespace venkal::StartupTrace
