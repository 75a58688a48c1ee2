#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace venkal::testing {

// The children of a process (the backends a service runs its work in), read from /proc.
inline QList<pid_t> childProcessesOf(pid_t parent)
{
    QList<pid_t> children;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(parent)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/%1/task/%2/children").arg(parent).arg(task));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : file.readAll().split(' ')) {
            if (!pid.trimmed().isEmpty())
                children.append(pid_t(pid.trimmed().toInt()));
        }
    }
    return children;
}

// Stops a process with SIGSTOP the moment something is seen: a file holding a text (inotify on its
// folder), or a method call passing on a bus (dbus-monitor's lines, which it prints as the call
// is sent). A thread of its own watches, so that it acts within the moment a write of the
// program's takes (a poll from the test's event loop comes too late for a write answered at once).
class StopProcessWhen {
public:
    static std::unique_ptr<StopProcessWhen> fileHolds(const QString& path, QByteArray text, pid_t process)
    {
        std::unique_ptr<StopProcessWhen> stop(new StopProcessWhen(process));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(watch, QFile::encodeName(QFileInfo(path).absolutePath()).constData(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
        stop->m_watching = true;
        stop->m_thread = std::thread([stop = stop.get(), watch, path, text = std::move(text)] {
            stop->watch(watch, [&](const QByteArray&) {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
            });
        });
        return stop;
    }

    // One write seen in a watched folder: the file's name (a temporary file's random ending cut
    // to ".tmp"), what was done ("made", "written", "renamed in") and when (CLOCK_MONOTONIC, in
    // microseconds), with how many writes of that name and kind came before it since the watch began.
    struct FolderWrite {
        QString name;
        QString what;
        int occurrence = 0;
        qint64 atMicroseconds = 0;
        bool operator==(const FolderWrite& other) const { return name == other.name && what == other.what && occurrence == other.occurrence; }
    };

    // Keeps every write seen in the folders (their files, not below them; lock files left out),
    // and stops the process at the first write that `stopAt` holds for (never, without one).
    static std::unique_ptr<StopProcessWhen> writeInFolders(
        const QStringList& folders, pid_t process, std::function<bool(const FolderWrite&)> stopAt = {})
    {
        std::unique_ptr<StopProcessWhen> stop(new StopProcessWhen(process));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString& folder : folders)
            ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
        stop->m_watching = true;
        stop->m_thread = std::thread([stop = stop.get(), watch, stopAt = std::move(stopAt)] {
            qsizetype parsed = 0;
            QHash<QString, int> seen;
            stop->watch(watch, [&](const QByteArray& events) {
                bool stopping = false;
                while (parsed + qsizetype(sizeof(inotify_event)) <= events.size()) {
                    inotify_event event;
                    std::memcpy(&event, events.constData() + parsed, sizeof event);
                    const qsizetype nameAt = parsed + qsizetype(sizeof(inotify_event));
                    if (nameAt + qsizetype(event.len) > events.size())
                        break;
                    QString name = QFile::decodeName(QByteArray(events.constData() + nameAt, int(event.len)).constData());
                    parsed = nameAt + event.len;
                    if (name.isEmpty() || name.endsWith(QLatin1String(".lock")))
                        continue;
                    if (const qsizetype marker = name.lastIndexOf(QLatin1String(".tmp-")); marker >= 0)
                        name = name.left(marker) + QStringLiteral(".tmp");
                    const QString what = (event.mask & IN_MOVED_TO) ? QStringLiteral("renamed in")
                        : (event.mask & IN_CREATE)                ? QStringLiteral("made")
                                                                  : QStringLiteral("written");
                    timespec now {};
                    ::clock_gettime(CLOCK_MONOTONIC, &now);
                    const FolderWrite write { name, what, seen[name + QLatin1Char('/') + what]++,
                        qint64(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000 };
                    {
                        std::lock_guard guard(stop->m_writesLock);
                        stop->m_writes.append(write);
                    }
                    stopping = stopping || (stopAt && stopAt(write));
                    if (stopping)
                        return true;
                }
                return stopping;
            });
        });
        return stop;
    }

    // The writes seen so far, oldest first.
    QList<FolderWrite> writes() const
    {
        std::lock_guard guard(m_writesLock);
        return m_writes;
    }

    // At the `occurrence`th call of `member` seen on the bus (the ones before it pass).
    static std::unique_ptr<StopProcessWhen> called(const QString& busAddress, const QString& member, pid_t process, int occurrence = 1)
    {
        std::unique_ptr<StopProcessWhen> stop(new StopProcessWhen(process));
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0)
            return stop;
        const QByteArray address = QStringLiteral("--address").toUtf8();
        const QByteArray bus = busAddress.toUtf8();
        const QByteArray rule = QStringLiteral("type='method_call',member='%1'").arg(member).toUtf8();
        stop->m_monitor = ::fork();
        if (stop->m_monitor == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::execlp("dbus-monitor", "dbus-monitor", address.constData(), bus.constData(), rule.constData(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        ::fcntl(output[0], F_SETFL, O_NONBLOCK);
        const QByteArray seen = "member=" + member.toUtf8();
        stop->m_thread = std::thread([stop = stop.get(), fd = output[0], seen, occurrence] {
            // It names itself on the bus first: from then on it sees every call.
            stop->watch(fd, [&](const QByteArray& lines) {
                stop->m_watching = stop->m_watching || !lines.isEmpty();
                return lines.count(seen) >= occurrence;
            });
        });
        return stop;
    }

    ~StopProcessWhen()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_monitor > 0) {
            ::kill(m_monitor, SIGTERM);
            ::waitpid(m_monitor, nullptr, 0);
        }
    }
    StopProcessWhen(const StopProcessWhen&) = delete;
    StopProcessWhen& operator=(const StopProcessWhen&) = delete;
    // Whether it watches now (what happens from then on is seen), and whether it stopped the process.
    bool watching() const { return m_watching; }
    bool stopped() const { return m_stopped; }

private:
    explicit StopProcessWhen(pid_t process)
        : m_process(process)
    {
    }

    // Until `seen` holds for what the descriptor gave (checked once before the first wake too).
    void watch(int fd, const std::function<bool(const QByteArray&)>& seen)
    {
        QByteArray read;
        while (!m_quit) {
            if (seen(read)) {
                ::kill(m_process, SIGSTOP);
                m_stopped = true;
                break;
            }
            pollfd woken { fd, POLLIN, 0 };
            if (::poll(&woken, 1, 50) > 0) {
                char bytes[4096];
                for (ssize_t got; (got = ::read(fd, bytes, sizeof bytes)) > 0;)
                    read.append(bytes, got);
            }
        }
        ::close(fd);
    }

    pid_t m_process;
    pid_t m_monitor = -1;
    std::atomic<bool> m_quit { false };
    std::atomic<bool> m_watching { false };
    std::atomic<bool> m_stopped { false };
    mutable std::mutex m_writesLock;
    QList<FolderWrite> m_writes;
    std::thread m_thread;
};

} // namespace venkal::testing
