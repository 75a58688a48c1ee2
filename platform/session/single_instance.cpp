#include "platform/session/single_instance.h"

#include "platform/system/process/info_dictionary.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorolocalsocket.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleInstance, "venkal.single-instance")

namespace venkal {
namespace {

// One request line, one answer line.
const QByteArray protocolTag = QByteArrayLiteral("VENKAL/1");
const QByteArray acknowledgement = QByteArrayLiteral("OK\n");
const QByteArray refusal = QByteArrayLiteral("ERR\n");
constexpr qsizetype maximumRequest = 64 * 1024;
constexpr int requestDeadlineMs = 5000;

// Lock files this process holds: a probe from this process must not mistake its own
// lock for another process's.
std::mutex& heldLock()
{
    static std::mutex lock;
    return lock;
}

QSet<QString>& heldPaths()
{
    static QSet<QString> paths;
    return paths;
}

QString key(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The user id of the process at the other end of a local socket.
std::optional<uid_t> peerUid(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool isOwnPrivateFolder(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

SingleInstance::Location SingleInstance::defaultLocation()
{
    const QString bundle = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    const QString base = bundle + QLatin1Char('-') + QString::number(::getuid());
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !isOwnPrivateFolder(folder))
        folder = QDir::tempPath();
    folder = QDir::cleanPath(folder);
    return { folder + QLatin1Char('/') + base + QStringLiteral(".lock"),
        folder + QLatin1Char('/') + base + QStringLiteral(".socket") };
}

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(defaultLocation(), parent) { }

SingleInstance::SingleInstance(Location location, QObject* parent)
    : QObject(parent), m_location(std::move(location)) { }

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
        delete m_server;
    }
    if (m_lockFd >= 0) {
        {
            std::lock_guard guard(heldLock());
            heldPaths().remove(key(m_location.lockFile));
        }
        // The lock file stays: removing it would let a third launch lock a fresh file
        // while a second still waits on the old one.
        ::close(m_lockFd);
    }
}

Result<SingleInstance::Role, SingleInstanceError> SingleInstance::claim()
{
    if (m_role == Role::primary)
        return Role::primary;
    const QByteArray path = QFile::encodeName(m_location.lockFile);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Unexpected { SingleInstanceError { SingleInstanceError::Kind::lockUnavailable,
            QStringLiteral("Cannot open the lock file %1: %2")
                .arg(m_location.lockFile, QString::fromLocal8Bit(strerror(errno))) } };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            m_role = Role::secondary;
            return Role::secondary;
        }
        return Unexpected { SingleInstanceError { SingleInstanceError::Kind::lockUnavailable,
            QStringLiteral("Cannot lock %1: %2").arg(m_location.lockFile, QString::fromLocal8Bit(strerror(error))) } };
    }
    m_lockFd = fd;
    {
        std::lock_guard guard(heldLock());
        heldPaths().insert(key(m_location.lockFile));
    }
    // The holder's pid, for a person looking at the file; nothing reads it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        const ssize_t written = ::write(fd, pid.constData(), size_t(pid.size()));
    m_role = Role::primary;
    serve();
    return Role::primary;
}

void SingleInstance::serve()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock proves that any socket left at the name belongs to a run that
    // ended without closing it.
    QLocalServer::removeServer(m_location.serverName);
    if (!m_server->listen(m_location.serverName)) {
        // This process still runs as the only instance; later launches cannot reach it
        // and report that when they try.
        qCWarning(lcSingleInstance) << "Cannot serve other launches at" << m_location.serverName << ":"
                                    << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const std::optional<uid_t> uid = peerUid(socket->socketDescriptor());
        if (!uid || *uid != ::getuid()) {
            qCWarning(lcSingleInstance) << "Refusing a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that never finishes its request is dropped.
        QTimer::singleShot(requestDeadlineMs, socket, [socket] { socket->abort(); });
        struct Request {
            QByteArray bytes;
            bool answered = false;
        };
        auto request = std::make_shared<Request>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, request] {
            if (request->answered) {
                socket->readAll();
                return;
            }
            request->bytes.append(socket->read(maximumRequest + 1 - request->bytes.size()));
            const qsizetype end = request->bytes.indexOf('\n');
            if (end < 0 && request->bytes.size() <= maximumRequest)
                return;
            request->answered = true;
            if (end < 0) {
                socket->write(refusal);
                socket->disconnectFromServer();
                return;
            }
            handleRequest(socket, request->bytes.left(end));
        });
    }
}

void SingleInstance::handleRequest(QLocalSocket* socket, const QByteArray& line)
{
    const QList<QByteArray> parts = line.split(' ');
    bool understood = false;
    std::optional<QUrl> url;
    if (parts.size() == 2 && parts[0] == protocolTag && parts[1] == "show") {
        understood = true;
    } else if (parts.size() == 3 && parts[0] == protocolTag && parts[1] == "url") {
        const QUrl received = QUrl::fromEncoded(parts[2], QUrl::StrictMode);
        if (received.isValid() && !received.scheme().isEmpty()) {
            understood = true;
            url = received;
        }
    }
    // The answer is on its way before the request is acted on: a primary that ends meanwhile
    // (its user quit) must not leave the other launch waiting for it.
    socket->write(understood ? acknowledgement : refusal);
    socket->flush();
    socket->disconnectFromServer();
    if (!understood) {
        qCWarning(lcSingleInstance) << "Refusing a malformed request from another launch";
        return;
    }
    if (url)
        emit urlReceived(*url);
    else
        emit showRequested();
}

QCoro::Task<Result<Done, SingleInstanceError>> SingleInstance::forward(
    std::optional<QUrl> url, std::chrono::milliseconds deadline)
{
    using Kind = SingleInstanceError::Kind;
    QDeadlineTimer timer(deadline);
    QLocalSocket socket;
    const QString serverName = m_location.serverName;
    auto awaitedSocket = qCoro(socket);
    // A local connection is made or refused at once (no socket at the name, nobody listening
    // at it); only a full queue of the server's pending connections makes it wait.
    socket.connectToServer(serverName, QIODevice::ReadWrite);
    if (socket.state() == QLocalSocket::ConnectingState) {
        auto connecting = awaitedSocket.waitForConnected(deadline);
        co_await connecting;
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        co_return Unexpected { SingleInstanceError {
            Kind::unreachable, QStringLiteral("No running instance answers at %1").arg(serverName) } };
    // The URL may carry a sign-in code: it goes only to a server of this user.
    const std::optional<uid_t> uid = peerUid(socket.socketDescriptor());
    if (!uid || *uid != ::getuid()) {
        socket.abort();
        co_return Unexpected { SingleInstanceError {
            Kind::foreignPeer, QStringLiteral("The server at %1 belongs to another user").arg(serverName) } };
    }

    QByteArray request = protocolTag;
    request += url ? QByteArrayLiteral(" url ") + url->toEncoded() : QByteArrayLiteral(" show");
    request += '\n';
    socket.write(request);

    QByteArray reply;
    while (!reply.contains('\n') && reply.size() <= 16) {
        if (socket.bytesAvailable() == 0) {
            const auto remaining = std::chrono::milliseconds(timer.remainingTime());
            if (remaining.count() <= 0 || socket.state() != QLocalSocket::ConnectedState)
                break;
            if (!co_await awaitedSocket.waitForReadyRead(remaining)) {
                reply += socket.read(32);
                break;
            }
        }
        reply += socket.read(32);
    }
    socket.disconnectFromServer();
    if (reply == refusal)
        co_return Unexpected { SingleInstanceError { Kind::refused, QStringLiteral("The running instance refused the request") } };
    if (reply != acknowledgement)
        co_return Unexpected { SingleInstanceError { Kind::noAcknowledgement,
            QStringLiteral("The running instance did not acknowledge in time") } };
    co_return Done {};
}

QCoro::Task<Result<SingleInstance::Role, SingleInstanceError>> SingleInstance::claimOrForward(
    QList<std::optional<QUrl>> requests, std::chrono::milliseconds deadline)
{
    using Kind = SingleInstanceError::Kind;
    // Between taking the lock and listening a starting holder cannot be reached; two
    // launches started together meet exactly there.
    constexpr std::chrono::milliseconds retryPause { 10 };
    if (requests.isEmpty())
        requests.append(std::nullopt);
    QDeadlineTimer timer(deadline);
    qsizetype next = 0;
    bool metHolder = false;
    for (;;) {
        const Result<Role, SingleInstanceError> claimed = claim();
        if (!claimed)
            co_return Unexpected { claimed.error() };
        if (*claimed == Role::primary) {
            if (metHolder)
                qCInfo(lcSingleInstance) << "The running instance went away; this launch takes over";
            co_return Role::primary;
        }
        metHolder = true;
        const auto remaining = std::max(std::chrono::milliseconds(timer.remainingTime()), std::chrono::milliseconds(1));
        auto forwarding = forward(requests.at(next), remaining);
        const Result<Done, SingleInstanceError> forwarded = co_await forwarding;
        if (forwarded) {
            if (++next == requests.size())
                co_return Role::secondary;
            continue;
        }
        const SingleInstanceError& error = forwarded.error();
        // Another user's server, or a request the holder refused: asking again changes
        // nothing.
        if (error.kind == Kind::foreignPeer || error.kind == Kind::refused)
            co_return Unexpected { error };
        if (timer.hasExpired()) {
            // The holder never answered; it may have ended meanwhile.
            const Result<Role, SingleInstanceError> last = claim();
            if (last && *last == Role::primary) {
                qCInfo(lcSingleInstance) << "The running instance went away; this launch takes over";
                co_return Role::primary;
            }
            co_return Unexpected { error };
        }
        // Nobody listens yet (a holder between its lock and its server), or the holder closed
        // the connection unanswered (it is ending): try the lock and the server again.
        if (error.kind == Kind::unreachable) {
            auto pause = QCoro::sleepFor(std::min(retryPause, std::chrono::milliseconds(timer.remainingTime())));
            co_await pause;
        }
    }
}

bool SingleInstance::isHeldByAnotherProcess()
{
    return isHeldByAnotherProcess(defaultLocation().lockFile);
}

bool SingleInstance::isHeldByAnotherProcess(const QString& lockFile)
{
    {
        std::lock_guard guard(heldLock());
        if (heldPaths().contains(key(lockFile)))
            return false;
    }
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A shared probe: it never keeps a starting instance from its exclusive lock for
    // longer than these two calls.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace venkal

#include "moc_single_instance.cpp"
