#include "platform/system/tasks/helper_process.h"

#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <cerrno>
#include <cmath>
#include <vector>

extern char** environ;

namespace venkal {
namespace {

std::int64_t readProcessNowMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// A large reply's buffer asks for huge pages where the system gives them on request: on a
// virtual machine each fresh 4 KiB page costs a fault of tens of microseconds, so a 64 MiB
// reply would spend most of its time in faults. Only whole aligned huge pages inside the
// buffer are marked; the rest stays as it is.
void adviseReplyHugePages(QByteArray& buffer)
{
    constexpr std::uintptr_t kReplyHugePage = 2 * 1024 * 1024;
    if (buffer.capacity() < qsizetype(2 * kReplyHugePage))
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (start + kReplyHugePage - 1) / kReplyHugePage * kReplyHugePage;
    const std::uintptr_t last = (start + std::uintptr_t(buffer.capacity())) / kReplyHugePage * kReplyHugePage;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Ends the child: SIGTERM, then SIGKILL once the grace is over; reaps it either way.
int endAndReapHelper(pid_t child, bool alreadyExiting)
{
    int status = 0;
    if (!alreadyExiting)
        ::kill(child, SIGTERM);
    const std::int64_t graceEnd = readProcessNowMilliseconds() + HelperProcess::terminationGrace.count();
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            return status;
        if (readProcessNowMilliseconds() >= graceEnd)
            break;
        ::usleep(2000);
    }
    ::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

// Without a wake descriptor the waits look at the token this often.
constexpr int kCancellationPollMilliseconds = 10;

} // namespace

std::optional<QString> HelperProcess::besideProgram(const char* fileName)
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString executable = self.symLinkTarget();
    if (executable.isEmpty())
        return std::nullopt;
    return QFileInfo(executable).absolutePath() + QLatin1Char('/') + QLatin1String(fileName);
}

std::optional<QByteArray> HelperProcess::run(const QStringList& arguments, const QString& executablePath,
    double timeoutSeconds, std::int64_t maximumReplyBytes, const CancellationToken& cancellation)
{
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds <= 0 || maximumReplyBytes < 0 || cancellation.isCancelled())
        return std::nullopt;
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    // A larger pipe lets a large reply through in fewer turns between the two processes; the
    // default size stays when the system refuses.
    ::fcntl(pipeEnds[0], F_SETPIPE_SZ, 1 << 20);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The helper starts with default signal handling whatever this process ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const QByteArray program = executablePath.toLocal8Bit();
    std::vector<QByteArray> storage {program};
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& entry : storage)
        argv.push_back(entry.data());
    argv.push_back(nullptr);

    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }

    // A read its caller gave up ends its helper at once (the helper hands an unfinished transfer
    // to a child of its own on SIGTERM): left running, it kept copying a large clipboard into a
    // buffer nobody reads until its own time-out, and the coordinator busy for the next read.
    const CancellationWakeDescriptor wake(cancellation);
    const int waitCap = wake.descriptor() >= 0 ? 60'000 : kCancellationPollMilliseconds;

    const std::int64_t deadline = readProcessNowMilliseconds() + std::int64_t(std::ceil(timeoutSeconds * 1000.0));
    QByteArray buffer;
    bool failed = false;
    bool timedOut = false;
    bool cancelled = false;
    constexpr qsizetype kReadProcessChunkBytes = 65'536;
    constexpr qsizetype kReadProcessLargeReplyBytes = 1 << 20;
    for (;;) {
        if (cancellation.isCancelled()) {
            cancelled = true;
            break;
        }
        const std::int64_t left = deadline - readProcessNowMilliseconds();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd descriptors[2] { { pipeEnds[0], POLLIN, 0 }, { wake.descriptor(), POLLIN, 0 } };
        const int ready = ::poll(descriptors, 2, int(std::min<std::int64_t>(left, waitCap)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            failed = true;
            break;
        }
        if (descriptors[0].revents == 0)
            continue;
        // Read straight into the reply's buffer (it grows by doubling, in place where it can):
        // a 64 MiB reply is copied once, out of the pipe.
        const qsizetype kept = buffer.size();
        if (kept + kReadProcessChunkBytes > buffer.capacity() && kept >= kReadProcessLargeReplyBytes) {
            // A large reply gets room for the largest one at once, in address space only (pages
            // come as they are written): growing by steps copied it again and again, and in a
            // long-running process such blocks come from the heap, never moved in place.
            try {
                buffer.reserve(qsizetype(maximumReplyBytes) + kReadProcessChunkBytes);
                adviseReplyHugePages(buffer);
            } catch (const std::bad_alloc&) {
                // No such room: the buffer grows by steps instead.
            }
        }
        buffer.resize(kept + kReadProcessChunkBytes);
        const ssize_t got = ::read(pipeEnds[0], buffer.data() + kept, std::size_t(kReadProcessChunkBytes));
        const int readError = errno;
        buffer.resize(kept + std::max<qsizetype>(got, 0));
        if (got < 0 && readError == EINTR)
            continue;
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        if (kept + got > maximumReplyBytes) {
            failed = true;
            break;
        }
    }
    ::close(pipeEnds[0]);
    // At the end of its output a helper is exiting: it gets the grace before any signal.
    const bool ended = !failed && !timedOut && !cancelled;
    int status = 0;
    if (ended) {
        const std::int64_t graceEnd = readProcessNowMilliseconds() + std::max<std::int64_t>(deadline - readProcessNowMilliseconds(), 0);
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && readProcessNowMilliseconds() < graceEnd
            && !cancellation.isCancelled())
            ::usleep(1000);
        if (done != child) {
            status = endAndReapHelper(child, false);
            timedOut = true;
        }
    } else {
        status = endAndReapHelper(child, false);
    }
    if (failed || timedOut || cancellation.isCancelled() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    // The unused room goes back (in place: a block that large is a mapping of its own).
    if (buffer.capacity() - buffer.size() > kReadProcessLargeReplyBytes)
        buffer.squeeze();
    return buffer;
}

} // namespace venkal
