#include "platform/linux/process_launch_date.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace venkal {
namespace {

TEST(ProcessLaunchDate, StartTicksAreField22CountedAfterTheCommandName)
{
    // Fields 3 to 21 are "S 1 2 ... 19"; field 22 is the start time.
    const QByteArray fields3to21 = "S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18";
    struct Case {
        const char* name;
        QByteArray stat;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        { "plain command", "1234 (bash) " + fields3to21 + " 987654 23 24\n", 987654 },
        { "spaces and parentheses in the command", "77 (a) b (c) d) " + fields3to21 + " 42 23 24", 42 },
        { "start time as the last field", "5 (x) " + fields3to21 + " 7", 7 },
        { "too few fields", "5 (x) S 1 2 3", std::nullopt },
        { "not a number", "5 (x) " + fields3to21 + " 12a 23", std::nullopt },
        { "negative", "5 (x) " + fields3to21 + " -12 23", std::nullopt },
        { "past 64 bits", "5 (x) " + fields3to21 + " 99999999999999999999 23", std::nullopt },
        { "no command name", "5 x " + fields3to21 + " 12 23", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processStartTicksFromStat(c.stat), c.expected);
    }
}

TEST(ProcessLaunchDate, BootTimeIsTheBtimeLine)
{
    EXPECT_EQ(bootTimeFromProcStat("cpu  1 2 3\nintr 5\nbtime 1765900000\nprocesses 9\n"), 1765900000);
    EXPECT_EQ(bootTimeFromProcStat("btime 12"), 12);
    EXPECT_EQ(bootTimeFromProcStat("cpu 1\nbtimex 5\n"), std::nullopt);
    EXPECT_EQ(bootTimeFromProcStat("btime five\n"), std::nullopt);
    EXPECT_EQ(bootTimeFromProcStat(""), std::nullopt);
}

TEST(ProcessLaunchDate, ADateIsTheBootTimePlusTheStartTicks)
{
    QTemporaryDir proc;
    ASSERT_TRUE(QDir(proc.path()).mkpath(QStringLiteral("4242")));
    QFile system(proc.filePath(QStringLiteral("stat")));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write("cpu 1 2\nbtime 1700000000\n");
    system.close();
    const auto writeStart = [&](std::uint64_t ticks) {
        QFile stat(proc.filePath(QStringLiteral("4242/stat")));
        ASSERT_TRUE(stat.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stat.write("4242 (app) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 " + QByteArray::number(ticks) + " 0\n");
    };
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    writeStart(std::uint64_t(ticksPerSecond) * 90);
    const auto first = processLaunchDate(4242, proc.path());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->toSecsSinceEpoch(), 1700000090);
    // The pid given to a later process: another date, so another application.
    writeStart(std::uint64_t(ticksPerSecond) * 500);
    EXPECT_NE(processLaunchDate(4242, proc.path()), first);
    EXPECT_EQ(processLaunchDate(4243, proc.path()), std::nullopt) << "a process that is gone";
    EXPECT_EQ(processLaunchDate(0), std::nullopt);
}

TEST(ProcessLaunchDate, ARunningProcessHasAStableDateInThePast)
{
    const auto mine = processLaunchDate(::getpid());
    ASSERT_TRUE(mine.has_value());
    EXPECT_LE(*mine, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(processLaunchDate(::getpid()), mine);
    QProcess child;
    child.start(QStringLiteral("sleep"), { QStringLiteral("5") });
    ASSERT_TRUE(child.waitForStarted());
    const auto childDate = processLaunchDate(child.processId());
    child.kill();
    child.waitForFinished();
    ASSERT_TRUE(childDate.has_value());
    EXPECT_GE(*childDate, *mine);
}

} // namespace
} // namespace venkal
