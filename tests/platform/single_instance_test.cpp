#include "platform/session/single_instance.h"
#include "tests/support/test_wait.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace venkal {
namespace {

using Role = SingleInstance::Role;
using Forwarded = Result<Done, SingleInstanceError>;

Forwarded waitFor(QCoro::Task<Forwarded> task, std::source_location caller = std::source_location::current())
{
    return testing::resultOf(std::move(task), "the forwarded request", caller);
}

class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstance::Location location() const
    {
        return { m_dir.path() + QStringLiteral("/app.lock"), m_dir.path() + QStringLiteral("/app.socket") };
    }

    QTemporaryDir m_dir;
};

// A child process that holds the lock file until the test lets it go.
class LockHoldingChild {
public:
    explicit LockHoldingChild(const QString& lockFile)
    {
        int ready[2];
        int release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            return;
        const QByteArray path = QFile::encodeName(lockFile);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls in the child of a threaded process. The child
            // must not keep the release pipe's write end, or it would wait for itself.
            ::close(release[1]);
            ::close(ready[0]);
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char status = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'L' : 'F';
            [[maybe_unused]] ssize_t done = ::write(ready[1], &status, 1);
            char ignored;
            done = ::read(release[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char status = 0;
        m_locked = ::read(ready[0], &status, 1) == 1 && status == 'L';
        ::close(ready[0]);
    }
    ~LockHoldingChild() { release(); }

    bool locked() const { return m_locked; }
    void release()
    {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

TEST_F(SingleInstanceTest, ASecondLaunchHandsItsUrlOrShowRequestToThePrimary)
{
    SingleInstance primary(location());
    ASSERT_EQ(primary.claim().valueOr(Role::secondary), Role::primary);
    SingleInstance second(location());
    ASSERT_EQ(second.claim().valueOr(Role::primary), Role::secondary);

    QSignalSpy urls(&primary, &SingleInstance::urlReceived);
    QSignalSpy shows(&primary, &SingleInstance::showRequested);

    const QUrl url(QStringLiteral("venkal://auth/callback?code=a b%0Ac&state=ü#frag"));
    const auto forwarded = waitFor(second.forward(url));
    ASSERT_TRUE(forwarded.hasValue()) << forwarded.error().message.toStdString();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first().first().toUrl(), url);
    EXPECT_EQ(shows.size(), 0);

    EXPECT_TRUE(waitFor(second.forward(std::nullopt)).hasValue());
    EXPECT_EQ(shows.size(), 1);
    EXPECT_EQ(urls.size(), 1);
}

TEST_F(SingleInstanceTest, ServerLeftByACrashedRunIsReplaced)
{
    // A socket file with nobody listening, as a killed primary leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(location().serverName);
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(location().serverName));

    SingleInstance primary(location());
    ASSERT_EQ(primary.claim().valueOr(Role::secondary), Role::primary);
    QSignalSpy shows(&primary, &SingleInstance::showRequested);
    SingleInstance second(location());
    ASSERT_EQ(second.claim().valueOr(Role::primary), Role::secondary);
    EXPECT_TRUE(waitFor(second.forward(std::nullopt)).hasValue());
    EXPECT_EQ(shows.size(), 1);
}

TEST_F(SingleInstanceTest, LockHeldByAnotherProcess)
{
    const QString lockFile = location().lockFile;
    EXPECT_FALSE(SingleInstance::isHeldByAnotherProcess(lockFile)) << "no lock file yet";
    {
        SingleInstance own(location());
        ASSERT_EQ(own.claim().valueOr(Role::secondary), Role::primary);
        EXPECT_FALSE(SingleInstance::isHeldByAnotherProcess(lockFile)) << "held by this very process";
    }

    LockHoldingChild child(lockFile);
    ASSERT_TRUE(child.locked());
    EXPECT_TRUE(SingleInstance::isHeldByAnotherProcess(lockFile));

    // The holder serves nothing: a later launch is a secondary that nobody answers.
    SingleInstance late(location());
    ASSERT_EQ(late.claim().valueOr(Role::primary), Role::secondary);
    const auto forwarded = waitFor(late.forward(std::nullopt, std::chrono::seconds(5)));
    ASSERT_FALSE(forwarded.hasValue());
    EXPECT_EQ(forwarded.error().kind, SingleInstanceError::Kind::unreachable);

    child.release();
    EXPECT_FALSE(SingleInstance::isHeldByAnotherProcess(lockFile));
    SingleInstance next(location());
    EXPECT_EQ(next.claim().valueOr(Role::secondary), Role::primary);
}

TEST_F(SingleInstanceTest, MalformedRequestsAreRefused)
{
    SingleInstance primary(location());
    ASSERT_EQ(primary.claim().valueOr(Role::secondary), Role::primary);
    QSignalSpy urls(&primary, &SingleInstance::urlReceived);
    QSignalSpy shows(&primary, &SingleInstance::showRequested);

    const QByteArray requests[] = {
        "hello\n",
        "VENKAL/1 open\n",
        "VENKAL/2 show\n",
        "VENKAL/1 url\n",
        "VENKAL/1 url not-a-url with spaces\n",
        "VENKAL/1 url relative/path\n",
        QByteArray(70 * 1024, 'x'),
    };
    for (const QByteArray& request : requests) {
        QLocalSocket socket;
        socket.connectToServer(location().serverName);
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(request);
        QByteArray reply;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            reply += socket.readAll();
            return reply.contains('\n');
        })) << request.left(40).toStdString();
        EXPECT_EQ(reply, QByteArray("ERR\n")) << request.left(40).toStdString();
    }
    EXPECT_EQ(urls.size(), 0);
    EXPECT_EQ(shows.size(), 0);
}

TEST(SingleInstanceLocation, LivesInThePrivateRuntimeFolder)
{
    const SingleInstance::Location location = SingleInstance::defaultLocation();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString uid = QString::number(::getuid());
    EXPECT_TRUE(location.lockFile.startsWith(runtime + QLatin1Char('/'))) << location.lockFile.toStdString();
    EXPECT_TRUE(location.serverName.startsWith(runtime + QLatin1Char('/')));
    EXPECT_TRUE(location.lockFile.endsWith(QStringLiteral("-") + uid + QStringLiteral(".lock")));
    EXPECT_TRUE(location.serverName.endsWith(QStringLiteral("-") + uid + QStringLiteral(".socket")));
}

} // namespace
} // namespace venkal
