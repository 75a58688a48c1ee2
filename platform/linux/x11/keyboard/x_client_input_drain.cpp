#include "platform/linux/x11/keyboard/x_client_input_drain.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace venkal {

namespace {

struct UnixSocket {
    QByteArray name;
    std::uint32_t peer = 0;
    std::optional<std::uint32_t> unread;
};

QByteArray drainProcText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(4096);
}

// The inodes of the process's sockets; none when its descriptors are not ours to list.
std::optional<std::set<std::uint32_t>> socketInodes(pid_t pid)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    QDir fds(folder);
    if (!fds.exists() || !fds.isReadable())
        return std::nullopt;
    const QStringList entries = fds.entryList(QDir::System | QDir::NoDotAndDotDot);
    std::set<std::uint32_t> inodes;
    std::array<char, 64> target {};
    for (const QString& entry : entries) {
        const QByteArray path = (folder + QLatin1Char('/') + entry).toLocal8Bit();
        const ssize_t length = ::readlink(path.constData(), target.data(), target.size() - 1);
        if (length <= 0)
            continue;
        const QByteArray link(target.data(), length);
        if (link.startsWith("socket:[") && link.endsWith(']')) {
            bool ok = false;
            const std::uint32_t inode = link.mid(8, link.size() - 9).toUInt(&ok);
            if (ok)
                inodes.insert(inode);
        }
    }
    // A process always holds some descriptor: none listed means none could be read.
    if (entries.isEmpty())
        return std::nullopt;
    return inodes;
}

// Every connected local socket of this network namespace: its name, its peer and its unread
// bytes. None when the kernel's socket diagnostics cannot be asked.
std::optional<std::map<std::uint32_t, UnixSocket>> connectedUnixSockets()
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask {};
    ask.header.nlmsg_len = sizeof(ask);
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    // TCP_ESTABLISHED: connected stream sockets.
    ask.request.udiag_states = 1u << 1;
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER | UDIAG_SHOW_RQLEN;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &ask, sizeof(ask), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) != ssize_t(sizeof(ask))) {
        ::close(fd);
        return std::nullopt;
    }
    std::map<std::uint32_t, UnixSocket> sockets;
    alignas(nlmsghdr) std::array<char, 32768> buffer {};
    for (;;) {
        const ssize_t length = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0) {
            ::close(fd);
            return std::nullopt;
        }
        auto left = std::uint32_t(length);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                ::close(fd);
                return sockets;
            }
            if (header->nlmsg_type == NLMSG_ERROR || header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) {
                ::close(fd);
                return std::nullopt;
            }
            const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
            UnixSocket& socket = sockets[message->udiag_ino];
            int attributesLeft = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(*message)));
            const auto* attribute = reinterpret_cast<const nlattr*>(message + 1);
            while (attributesLeft >= int(sizeof(nlattr)) && attribute->nla_len >= sizeof(nlattr)
                && int(attribute->nla_len) <= attributesLeft) {
                const char* payload = reinterpret_cast<const char*>(attribute) + NLA_HDRLEN;
                const int payloadLength = int(attribute->nla_len) - NLA_HDRLEN;
                switch (attribute->nla_type) {
                case UNIX_DIAG_NAME:
                    socket.name = QByteArray(payload, payloadLength);
                    break;
                case UNIX_DIAG_PEER:
                    if (payloadLength >= int(sizeof(std::uint32_t)))
                        std::memcpy(&socket.peer, payload, sizeof(std::uint32_t));
                    break;
                case UNIX_DIAG_RQLEN:
                    if (payloadLength >= int(sizeof(unix_diag_rqlen))) {
                        unix_diag_rqlen queues {};
                        std::memcpy(&queues, payload, sizeof(queues));
                        socket.unread = queues.udiag_rqueue;
                    }
                    break;
                default:
                    break;
                }
                const int step = int(NLA_ALIGN(attribute->nla_len));
                attributesLeft -= step;
                attribute = reinterpret_cast<const nlattr*>(reinterpret_cast<const char*>(attribute) + step);
            }
        }
    }
}

bool pollFamilyCall(long number)
{
    switch (number) {
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
#endif
#ifdef SYS_epoll_pwait2
    case SYS_epoll_pwait2:
#endif
    case SYS_ppoll:
    case SYS_pselect6:
    case SYS_epoll_pwait:
        return true;
    default:
        return false;
    }
}

// Whether the thread sleeps in a wait for input; none when the kernel does not say.
std::optional<bool> waitsForInput(pid_t pid, const QString& thread)
{
    const QString task = QStringLiteral("/proc/%1/task/%2/").arg(pid).arg(thread);
    // The call it is blocked in, by number ("running" while it runs).
    const QByteArray call = drainProcText(task + QStringLiteral("syscall")).trimmed();
    if (!call.isEmpty()) {
        bool ok = false;
        const long number = call.left(call.indexOf(' ')).toLong(&ok);
        if (ok)
            return number >= 0 && pollFamilyCall(number);
        if (call == "running")
            return false;
    }
    // Without the right to read the call (a stricter ptrace policy): the kernel function it sleeps in.
    const QByteArray where = drainProcText(task + QStringLiteral("wchan"));
    if (where.isEmpty() || where == "0")
        return std::nullopt;
    return where.contains("poll") || where.contains("select");
}

} // namespace

XClientInputDrain xClientInputDrain(pid_t pid)
{
    if (pid <= 0)
        return XClientInputDrain::unknown;
    const std::optional<std::set<std::uint32_t>> own = socketInodes(pid);
    if (!own)
        return XClientInputDrain::unknown;
    const std::optional<std::map<std::uint32_t, UnixSocket>> sockets = connectedUnixSockets();
    if (!sockets)
        return XClientInputDrain::unknown;
    bool connected = false;
    for (const std::uint32_t inode : *own) {
        const auto socket = sockets->find(inode);
        if (socket == sockets->end())
            continue;
        // The server's end of a connection bears the name of the socket it was accepted on.
        const auto peer = sockets->find(socket->second.peer);
        if (peer == sockets->end() || !peer->second.name.contains("/.X11-unix/X"))
            continue;
        if (!socket->second.unread)
            return XClientInputDrain::unknown;
        if (*socket->second.unread > 0)
            return XClientInputDrain::pending;
        connected = true;
    }
    // Its connection is not a local one (or is in another namespace): its queue cannot be seen.
    if (!connected)
        return XClientInputDrain::unknown;
    // Every thread asleep (none running, stopped or in an uninterruptible wait), the main one
    // waiting for input: another thread of a toolkit may sleep on a lock of its own.
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return XClientInputDrain::unknown;
    for (const QString& thread : threads) {
        const QByteArray stat = drainProcText(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(thread));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || close + 2 >= stat.size())
            return XClientInputDrain::unknown;
        if (stat.at(close + 2) != 'S')
            return XClientInputDrain::pending;
    }
    const std::optional<bool> waiting = waitsForInput(pid, QString::number(pid));
    if (!waiting)
        return XClientInputDrain::unknown;
    return *waiting ? XClientInputDrain::drained : XClientInputDrain::pending;
}

} // namespace venkal
