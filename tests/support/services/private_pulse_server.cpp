#include "tests/support/services/private_pulse_server.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace venkal::testing {

PrivatePulseServer::~PrivatePulseServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString PrivatePulseServer::serverAddress() const
{
    return QStringLiteral("unix:%1").arg(m_socket);
}

QString PrivatePulseServer::pactl(const QStringList& arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("pactl"), arguments);
    if (!tool.waitForFinished(20000))
        return QStringLiteral("pactl %1 did not finish").arg(arguments.join(QLatin1Char(' ')));
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("pactl %1: %2").arg(arguments.join(QLatin1Char(' ')),
            QString::fromLocal8Bit(tool.readAllStandardError() + tool.readAllStandardOutput()).trimmed());
    return {};
}

// The server serves clients only once its whole configuration ran, so a client that sees the
// virtual microphone sees a finished server.
bool PrivatePulseServer::answers() const
{
    if (!QFile::exists(m_socket))
        return false;
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
        { QStringLiteral("--server"), serverAddress(), QStringLiteral("list"), QStringLiteral("short"),
            QStringLiteral("sources") });
    if (!pactl.waitForFinished(2000)) {
        pactl.kill();
        pactl.waitForFinished(1000);
        return false;
    }
    return pactl.exitCode() == 0 && pactl.readAllStandardOutput().contains("testmic");
}

QString PrivatePulseServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return QStringLiteral("the sound server is not running");
    m_process.kill();
    return m_process.waitForFinished(10000) ? QString() : QStringLiteral("the sound server outlived SIGKILL");
}

QString PrivatePulseServer::start(const QString& logFile)
{
    m_logFile = logFile;
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty())
        return QStringLiteral("pulseaudio is not installed (see scripts/debian-packages.txt)");
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        return QStringLiteral("pactl is not installed (pulseaudio-utils, see scripts/debian-packages.txt)");
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    QDir(m_dir.path()).mkpath(QStringLiteral("state"));
    m_socket = m_dir.filePath(QStringLiteral("native"));
    m_fifo = m_dir.filePath(QStringLiteral("mic.fifo"));
    const QString config = m_dir.filePath(QStringLiteral("server.pa"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the server configuration");
    file.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                              "load-module module-null-sink sink_name=speaker\n"
                              "load-module module-pipe-source source_name=testmic file=%2 format=float32le "
                              "rate=48000 channels=2 source_properties=device.description=TestMic\n"
                              "set-default-source testmic\n")
                   .arg(m_socket, m_fifo)
                   .toUtf8());
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    // The server needs no bus. Without an address the bus library still finds the session bus
    // of the display named in DISPLAY, and two tests' servers under one display then fought
    // over the server's bus name: the second never answered.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (!m_logFile.isEmpty())
        m_process.setStandardOutputFile(m_logFile, QIODevice::Append);
    // Running as root (as CI does) is allowed for a user-mode server; it only warns.
    m_process.start(program,
        { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--system=false"), QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=false"),
            QStringLiteral("--log-target=stderr"), QStringLiteral("-F"), config });
    if (!m_process.waitForStarted(5000))
        return QStringLiteral("pulseaudio did not start: %1").arg(m_process.errorString());

    // Everything in this process talks to this server from now on.
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (m_process.state() == QProcess::NotRunning)
            break;
        if (answers())
            return {};
        QThread::msleep(100);
    }
    if (!m_logFile.isEmpty())
        return QStringLiteral("pulseaudio did not answer (see %1)").arg(m_logFile);
    m_process.waitForReadyRead(100);
    return QStringLiteral("pulseaudio did not answer: %1").arg(QString::fromLocal8Bit(m_process.readAll()));
}

void feedMicrophone(const QString& fifo, const std::vector<float>& samples, std::atomic<bool>& done)
{
    int fd = -1;
    // Without a reader a non-blocking open fails with ENXIO; the server opens its end when
    // the pipe source loads.
    for (int attempt = 0; attempt < 500 && fd < 0; ++attempt) {
        fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd >= 0) {
        const char* bytes = reinterpret_cast<const char*>(samples.data());
        size_t left = samples.size() * sizeof(float);
        constexpr size_t chunkBytes = 480 * 2 * sizeof(float);
        auto deadline = std::chrono::steady_clock::now();
        while (left > 0) {
            std::this_thread::sleep_until(deadline);
            deadline += std::chrono::milliseconds(10);
            size_t chunk = std::min(left, chunkBytes);
            while (chunk > 0) {
                pollfd writable { fd, POLLOUT, 0 };
                if (::poll(&writable, 1, 10000) <= 0)
                    break;
                const ssize_t written = ::write(fd, bytes, chunk);
                if (written < 0 && errno == EAGAIN)
                    continue;
                if (written <= 0)
                    break;
                bytes += written;
                chunk -= size_t(written);
                left -= size_t(written);
            }
            if (chunk > 0)
                break;
        }
        ::close(fd);
    }
    done = true;
}

}  // namespace venkal::testing
