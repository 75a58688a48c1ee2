#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace venkal::testing {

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

    static std::unique_ptr<StopProcessWhen> called(const QString& busAddress, const QString& member, pid_t process)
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
        stop->m_thread = std::thread([stop = stop.get(), fd = output[0], seen] {
            // It names itself on the bus first: from then on it sees every call.
            stop->watch(fd, [&](const QByteArray& lines) {
                stop->m_watching = stop->m_watching || !lines.isEmpty();
                return lines.contains(seen);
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
    std::thread m_thread;
};

} // namespace venkal::testing
