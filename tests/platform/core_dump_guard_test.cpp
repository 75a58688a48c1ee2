#include "platform/system/process/core_dump_guard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace venkal {
namespace {

// The guard works on the whole process, so each case runs in a child of its own.
int inChild(void (*body)())
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(CoreDumpGuard, AProcessThatForbadeCoreDumpsIsNoLongerDumpable)
{
    const int status = inChild([] {
        if (!CoreDumpGuard::isDumpable())
            ::_exit(2); // nothing to prove: the child was never dumpable
        if (!CoreDumpGuard::forbidCoreDumps())
            ::_exit(3);
        ::_exit(CoreDumpGuard::isDumpable() ? 4 : 0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: dumpable before, 3: refused, 4: still dumpable";
}

// A crash with core files allowed, in a folder where the kernel's plain pattern writes them:
// the guarded child leaves none, while an unguarded one is dumped (which shows the machine
// writes core files here at all).
TEST(CoreDumpGuard, ACrashAfterTheGuardLeavesNoCoreFileWhereAnUnguardedCrashLeavesOne)
{
    QFile pattern(QStringLiteral("/proc/sys/kernel/core_pattern"));
    if (!pattern.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no /proc/sys/kernel/core_pattern to read";
    const QByteArray corePattern = pattern.readAll().trimmed();
    if (corePattern.startsWith('|') || corePattern.contains('/'))
        GTEST_SKIP() << "core files go to a collector or a fixed folder here (" << corePattern.constData()
                     << "): run this test where the kernel writes them in the crashing process's folder";

    const auto crash = [](bool guarded) {
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.path());
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(path.constData()) != 0)
                ::_exit(5);
            const rlimit unlimited { RLIM_INFINITY, RLIM_INFINITY };
            if (::setrlimit(RLIMIT_CORE, &unlimited) != 0)
                ::_exit(6);
            if (guarded && !CoreDumpGuard::forbidCoreDumps())
                ::_exit(7);
            std::signal(SIGSEGV, SIG_DFL);
            ::raise(SIGSEGV);
            ::_exit(8);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool dumped = WIFSIGNALED(status) && WCOREDUMP(status);
        const bool fileLeft = !QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty();
        return std::pair { dumped, fileLeft };
    };
    const auto [unguardedDumped, unguardedFile] = crash(false);
    if (!unguardedDumped || !unguardedFile)
        GTEST_SKIP() << "this machine writes no core file for a crash even unguarded";
    const auto [guardedDumped, guardedFile] = crash(true);
    EXPECT_FALSE(guardedDumped);
    EXPECT_FALSE(guardedFile);
}

} // namespace
} // namespace venkal
