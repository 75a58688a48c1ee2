#pragma once

#include "platform/system/tasks/result.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace venkal {

struct SingleInstanceError {
    enum class Kind {
        lockUnavailable, // the lock file cannot be opened or locked
        unreachable, // no primary answers at the server name
        foreignPeer, // the server belongs to another user
        noAcknowledgement, // the primary did not acknowledge in time, or closed unanswered
        refused, // the primary refused the request
    };
    Kind kind = Kind::unreachable;
    QString message;
};

// Venkal runs once per user session. The first process holds an exclusive lock on a lock
// file and serves a local socket; a later launch finds the lock taken, hands its opened URL
// (or a request to show the main window) to the first one and exits.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role { primary, secondary };

    struct Location {
        QString lockFile;
        QString serverName; // an absolute socket path
    };
    // In $XDG_RUNTIME_DIR when it is ours, else in the temporary directory; both names
    // carry the bundle identifier and the user id.
    static Location defaultLocation();

    explicit SingleInstance(QObject* parent = nullptr);
    explicit SingleInstance(Location location, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock without waiting. When it was free this object is the primary: it
    // keeps the lock for its lifetime, replaces a server left by a crashed run and serves
    // later launches. When another holder has it, this object is a secondary for now; a
    // later call tries again.
    Result<Role, SingleInstanceError> claim();
    std::optional<Role> role() const { return m_role; }

    // From a secondary: hands the URL, or without one a request to show the main window,
    // to the primary and waits for its acknowledgement until the deadline. One attempt.
    QCoro::Task<Result<Done, SingleInstanceError>> forward(
        std::optional<QUrl> url, std::chrono::milliseconds deadline = std::chrono::seconds(3));

    // A launch: claims the lock, or else hands each request (a URL, or none: show the main
    // window) to the holder. A holder that has just taken the lock and does not serve yet
    // is asked again until the deadline; when the holder goes away meanwhile, this launch
    // takes the lock over. Answers primary (run the application; nothing was delivered
    // after the takeover) or secondary (every request was acknowledged).
    QCoro::Task<Result<Role, SingleInstanceError>> claimOrForward(
        QList<std::optional<QUrl>> requests, std::chrono::milliseconds deadline = launchDeadline);

    // How long a launch waits for a holder to serve and acknowledge: the holder answers once
    // its own start-up is done.
    static constexpr std::chrono::milliseconds launchDeadline { 10000 };

    // Whether a live process other than this one holds the lock. Safe to call from any
    // thread; it never waits.
    static bool isHeldByAnotherProcess();
    static bool isHeldByAnotherProcess(const QString& lockFile);

signals:
    void urlReceived(const QUrl& url);
    void showRequested();

private:
    void serve();
    void acceptConnections();
    void handleRequest(QLocalSocket* socket, const QByteArray& line);

    Location m_location;
    std::optional<Role> m_role;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace venkal
