#include "platform/session/single_instance.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace venkal {
namespace {

using Role = SingleInstance::Role;
using Forwarded = Result<Done, SingleInstanceError>;
using Launched = Result<Role, SingleInstanceError>;

Forwarded waitFor(QCoro::Task<Forwarded> task, venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
{
    return testing::resultOf(std::move(task), "the forwarded request", caller);
}

Launched waitForLaunch(QCoro::Task<Launched> task, venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
{
    return testing::resultOf(std::move(task), "the launch", caller);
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

// A child process that takes the lock, serves nothing for a while, as a starting instance
// between its lock and its server, then listens at the server name and acknowledges one
// request, whose line it hands back to the test.
class LateServingHolder {
public:
    LateServingHolder(const SingleInstance::Location& location, int serveAfterMs)
    {
        int ready[2];
        int report[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0)
            return;
        const QByteArray lockPath = QFile::encodeName(location.lockFile);
        const QByteArray socketPath = QFile::encodeName(location.serverName);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (size_t(socketPath.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            ::close(ready[0]);
            ::close(report[0]);
            const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char status = (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) ? 'L' : 'F';
            [[maybe_unused]] ssize_t done = ::write(ready[1], &status, 1);
            const timespec pause { serveAfterMs / 1000, long(serveAfterMs % 1000) * 1000000L };
            ::nanosleep(&pause, nullptr);
            ::unlink(socketPath.constData());
            const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
                || ::listen(server, 4) != 0)
                ::_exit(2);
            const int client = ::accept(server, nullptr, nullptr);
            char line[256];
            size_t size = 0;
            while (client >= 0 && size < sizeof line) {
                const ssize_t got = ::read(client, line + size, sizeof line - size);
                if (got <= 0)
                    break;
                size += size_t(got);
                if (line[size - 1] == '\n')
                    break;
            }
            done = ::write(client, "OK\n", 3);
            done = ::write(report[1], line, size);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(report[1]);
        m_report = report[0];
        char status = 0;
        m_locked = ::read(ready[0], &status, 1) == 1 && status == 'L';
        ::close(ready[0]);
    }
    ~LateServingHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_report >= 0)
            ::close(m_report);
    }

    bool locked() const { return m_locked; }
    // The request line it received; empty when it got none.
    QByteArray receivedRequest()
    {
        QByteArray line;
        char buffer[256];
        ssize_t got = 0;
        while (m_report >= 0 && (got = ::read(m_report, buffer, sizeof buffer)) > 0)
            line.append(buffer, got);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return line;
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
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

// What a client running as the given user hears when it sends a show request to the server
// at the path: 'A' acknowledged, 'R' refused, 'C' closed unanswered, 'E' no connection.
// Forked, so only async-signal-safe calls in the child; the parent keeps serving meanwhile.
char showRequestAnswerAsUser(const QString& serverName, uid_t uid)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0)
        return 'E';
    const QByteArray path = QFile::encodeName(serverName);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        char answer = 'E';
        if (::setgid(uid) == 0 && ::setuid(uid) == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), std::min(size_t(path.size()), sizeof address.sun_path - 1));
            const timeval deadline { 20, 0 };
            if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline) == 0
                && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                static const char request[] = "VENKAL/1 show\n";
                char reply[16] = {};
                if (::write(fd, request, sizeof request - 1) == ssize_t(sizeof request - 1)) {
                    const ssize_t got = ::read(fd, reply, sizeof reply - 1);
                    answer = got <= 0 ? 'C' : (reply[0] == 'O' ? 'A' : 'R');
                }
            }
        }
        [[maybe_unused]] const ssize_t written = ::write(report[1], &answer, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    char answer = 0;
    const bool reported = QTest::qWaitFor([&] { return ::read(report[0], &answer, 1) == 1; }, 30000);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return reported ? answer : 'E';
}

// The server's folder and socket opened to everyone, as a careless runtime folder would leave
// them: only the check of the peer's user stands between another account and the primary.
TEST_F(SingleInstanceTest, AConnectionFromAnotherUserIsClosedUnansweredAndDeliversNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a client of another user needs a test run as root (it switches a child to user 65534)";
    // Under the shared temporary folder: the test's own is private to it, all the way up.
    QTemporaryDir open(QStringLiteral("/tmp/venkal-foreign-peer-XXXXXX"));
    ASSERT_TRUE(open.isValid());
    const SingleInstance::Location reachable { open.filePath(QStringLiteral("app.lock")), open.filePath(QStringLiteral("app.socket")) };
    SingleInstance primary(reachable);
    ASSERT_EQ(primary.claim().valueOr(Role::secondary), Role::primary);
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(reachable.serverName).constData(), 0777), 0);
    QSignalSpy shows(&primary, &SingleInstance::showRequested);

    EXPECT_EQ(showRequestAnswerAsUser(reachable.serverName, 65534), 'C');
    EXPECT_EQ(shows.size(), 0);
    // The same request from this user is served, so the refusal above was the server's.
    EXPECT_EQ(showRequestAnswerAsUser(reachable.serverName, ::getuid()), 'A');
    EXPECT_EQ(shows.size(), 1);
}

// Two launches started together meet between the first one's lock and its server: the second
// must keep asking instead of giving up.
TEST_F(SingleInstanceTest, ALaunchWaitsForAHolderThatServesLate)
{
    LateServingHolder holder(location(), 300);
    ASSERT_TRUE(holder.locked());

    SingleInstance launch(location());
    const Launched launched = waitForLaunch(launch.claimOrForward({ std::nullopt }));
    ASSERT_TRUE(launched.hasValue()) << launched.error().message.toStdString();
    EXPECT_EQ(*launched, Role::secondary);
    EXPECT_EQ(holder.receivedRequest(), QByteArray("VENKAL/1 show\n"));
}

TEST_F(SingleInstanceTest, ALaunchTakesOverFromAHolderThatGoesAwayWithoutServing)
{
    auto holder = std::make_unique<LockHoldingChild>(location().lockFile);
    ASSERT_TRUE(holder->locked());
    QTimer::singleShot(300, [&holder] { holder->release(); });

    SingleInstance launch(location());
    const QUrl url(QStringLiteral("venkal://auth/callback?code=1"));
    const Launched launched = waitForLaunch(launch.claimOrForward({ url }));
    ASSERT_TRUE(launched.hasValue()) << launched.error().message.toStdString();
    EXPECT_EQ(*launched, Role::primary);

    // It serves the launches after it.
    QSignalSpy shows(&launch, &SingleInstance::showRequested);
    SingleInstance later(location());
    const Launched second = waitForLaunch(later.claimOrForward({}));
    ASSERT_TRUE(second.hasValue()) << second.error().message.toStdString();
    EXPECT_EQ(*second, Role::secondary);
    EXPECT_EQ(shows.size(), 1);
}

TEST_F(SingleInstanceTest, ALaunchGivesUpOnAHolderThatNeverServesAndKeepsTheLock)
{
    LockHoldingChild holder(location().lockFile);
    ASSERT_TRUE(holder.locked());
    SingleInstance launch(location());
    const Launched launched = waitForLaunch(launch.claimOrForward({ std::nullopt }, std::chrono::milliseconds(400)));
    ASSERT_FALSE(launched.hasValue());
    EXPECT_EQ(launched.error().kind, SingleInstanceError::Kind::unreachable);
}

// The launch as the program makes it, in child processes of this test program started at the
// same moment: one becomes the primary and gets the other's show request, the other hands it
// over and ends. Each child waits for a line on its standard input, so both claim together.
const char* const kRaceChildVariable = "VENKAL_SINGLE_INSTANCE_RACE_CHILD";

TEST(SingleInstanceRace, LaunchesStartedTogetherAlwaysFindEachOther)
{
    if (qEnvironmentVariableIsSet(kRaceChildVariable)) {
        const QString folder = qEnvironmentVariable(kRaceChildVariable);
        SingleInstance launch({ folder + QStringLiteral("/app.lock"), folder + QStringLiteral("/app.socket") });
        std::printf("ready\n");
        std::fflush(stdout);
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return;
        const Launched launched = testing::resultOf(launch.claimOrForward({ std::nullopt }), "the launch");
        if (!launched) {
            std::printf("result=failed %s\n", qPrintable(launched.error().message));
        } else if (*launched == Role::secondary) {
            std::printf("result=secondary\n");
        } else {
            // The primary stays until the other launch's request arrives.
            QSignalSpy shows(&launch, &SingleInstance::showRequested);
            const bool shown = shows.size() > 0 || shows.wait(10000);
            std::printf("result=primary shown=%d\n", shown ? 1 : 0);
        }
        std::fflush(stdout);
        return;
    }

    constexpr int pairs = 20;
    int failures = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kRaceChildVariable), folder.path());
        QProcess launches[2];
        for (QProcess& launch : launches) {
            launch.setProcessEnvironment(environment);
            launch.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--gtest_filter=SingleInstanceRace.LaunchesStartedTogetherAlwaysFindEachOther") });
        }
        QByteArray outputs[2];
        for (int index = 0; index < 2; ++index) {
            ASSERT_TRUE(testing::waitUntil(
                [&] {
                    outputs[index] += launches[index].readAllStandardOutput();
                    return launches[index].state() == QProcess::NotRunning || outputs[index].contains("ready\n");
                },
                "a launch ready"));
            ASSERT_TRUE(outputs[index].contains("ready\n")) << outputs[index].toStdString();
        }
        // Both lines on their way before either launch is waited for.
        for (QProcess& launch : launches)
            launch.write("go\n");
        for (QProcess& launch : launches)
            ASSERT_TRUE(launch.waitForBytesWritten(10000));
        QStringList results;
        for (int index = 0; index < 2; ++index) {
            QProcess& launch = launches[index];
            ASSERT_TRUE(launch.waitForFinished(60000));
            const QString output = QString::fromLocal8Bit(outputs[index] + launch.readAllStandardOutput());
            const qsizetype at = output.indexOf(QLatin1String("result="));
            results.append(at < 0 ? QStringLiteral("result=none exit %1").arg(launch.exitCode())
                                  : output.mid(at, output.indexOf(QLatin1Char('\n'), at) - at));
        }
        results.sort();
        if (results != QStringList { QStringLiteral("result=primary shown=1"), QStringLiteral("result=secondary") }) {
            ++failures;
            ADD_FAILURE() << "pair " << pair + 1 << ": " << results.join(QLatin1String(", ")).toStdString();
        }
    }
    EXPECT_EQ(failures, 0) << "of " << pairs << " pairs";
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
