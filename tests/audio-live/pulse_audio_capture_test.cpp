#include "audio/audio_recorder.h"
#include "audio/pulse_audio_device_system.h"
#include "audio/pulse_connection.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/audio/capture_fakes.h"
#include "tests/audio/await_task.h"
#include "tests/audio/capture_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace venkal;
using namespace venkal::testing;

namespace {

// A PulseAudio server of the test's own, with a virtual microphone that plays whatever is
// written into its pipe: float32 stereo at 48 kHz, a format the recorder has to convert.
class PrivatePulseServer {
public:
    ~PrivatePulseServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Empty on success, else why the server did not come up.
    QString start()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return QStringLiteral("pulseaudio is not installed (see scripts/debian-packages.txt)");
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
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Running as root (as CI does) is allowed for a user-mode server; it only warns.
        m_process.start(program,
            { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--system=false"), QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=false"),
                QStringLiteral("--log-target=stderr"), QStringLiteral("-F"), config });
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("pulseaudio did not start: %1").arg(m_process.errorString());

        // Everything in this process talks to this server from now on.
        qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(m_socket).toUtf8());
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            if (QFile::exists(m_socket) && PulseConnection::open("Venkal test", 1000))
                return {};
            QThread::msleep(100);
        }
        m_process.waitForReadyRead(100);
        return QStringLiteral("pulseaudio did not answer: %1").arg(QString::fromLocal8Bit(m_process.readAll()));
    }

    const QString& fifo() const { return m_fifo; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_socket;
    QString m_fifo;
};

// Writes the samples into the virtual microphone's pipe at the pace of a real device, 10 ms
// at a time. The pipe source forwards whatever it reads at once, so a faster writer would
// hand the recorder bursts no microphone produces, and the recorder rightly fails a capture
// whose queue overflows. Every wait is bounded: a server that died must fail the test, not
// hang it.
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

template <class Predicate>
bool spinUntil(Predicate predicate, int rounds = 30000)
{
    for (int i = 0; i < rounds && !predicate(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(500);
    }
    return predicate();
}

}  // namespace

TEST(PulseAudioCaptureTest, RecordsTheVirtualMicrophoneThroughTheServer)
{
    PrivatePulseServer server;
    const QString problem = server.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << "SKIPPED LOUDLY: the private PulseAudio server could not start: " << problem.toStdString();

    auto devices = std::make_shared<PulseAudioDeviceSystem>();
    const auto inputs = devices->allInputDevices();
    ASSERT_EQ(inputs.size(), 1u) << "the null sink's monitor is no microphone";
    const AudioInputDeviceInfo mic = inputs.front();
    EXPECT_EQ(mic.uid, QStringLiteral("testmic"));
    EXPECT_EQ(mic.displayName(), QStringLiteral("TestMic"));
    EXPECT_EQ(mic.sampleRateHz, 48000);
    EXPECT_EQ(mic.inputChannelCount, 2);
    EXPECT_EQ(mic.transportType, AudioInputTransportType::virtual_);
    EXPECT_TRUE(mic.isDefaultInput);
    ASSERT_TRUE(devices->currentDefaultInputDevice());
    EXPECT_EQ(devices->currentDefaultInputDevice()->uid, QStringLiteral("testmic"));

    const QString speech = server.path(QStringLiteral("speech.wav"));
    ASSERT_TRUE(makeSpeechFixture(server.path(QString()), speech)) << "espeak-ng and sox make the fixture";
    const SoundFile fixture = SoundFile::read(speech);
    ASSERT_EQ(fixture.sampleRate, 48000);
    ASSERT_EQ(fixture.channels, 2);
    const double fixtureMs = fixture.frames() * 1000.0 / 48000;

    auto defaults = std::make_shared<InMemoryUserDefaults>();
    AudioRecorder recorder(AudioRecorder::makeSystemDriver(defaults, devices));
    std::atomic<qint64> sinkBytes { 0 };
    auto started = awaitTask(recorder.start(mic, [&](const QByteArray& pcm) -> Result<Done, AudioRecordingFailure> {
        sinkBytes += pcm.size();
        return Done {};
    }));
    ASSERT_TRUE(started) << started.error().message().toStdString();
    EXPECT_EQ(started->inputDeviceSwitch.status, AudioInputDeviceSwitchResult::Status::alreadyDefault);

    std::atomic<bool> fed { false };
    std::thread feeder(feedMicrophone, server.fifo(), std::cref(fixture.samples), std::ref(fed));
    // Everything written must have come through before the stop. The resampler holds back a
    // few tens of milliseconds that only the stop flushes, so wait for the stream to go quiet
    // once nearly everything is in.
    const qint64 expectedBytes = qint64(fixture.frames() / 3) * 2;
    const bool arrived = spinUntil([&] { return fed && sinkBytes >= expectedBytes - 3200; });
    feeder.join();
    ASSERT_TRUE(arrived) << "received " << sinkBytes << " of " << expectedBytes << " bytes";
    for (qint64 seen = -1; seen != sinkBytes;) {
        seen = sinkBytes;
        spinUntil([&] { return false; }, 300);
    }

    const auto file = awaitTask(recorder.stop());
    ASSERT_TRUE(file);
    const WavHeader header = readWavHeader(*file);
    EXPECT_TRUE(header.canonical);
    EXPECT_EQ(header.channels, 1);
    EXPECT_EQ(header.sampleRate, 16000);
    EXPECT_EQ(header.bitsPerSample, 16);
    EXPECT_EQ(qint64(header.dataSize) + 44, header.fileSize);
    const double recordedMs = header.dataSize / 2 * 1000.0 / 16000;
    EXPECT_NEAR(recordedMs, fixtureMs, 20.0);
    EXPECT_EQ(qint64(header.dataSize), sinkBytes.load());
    QFile::remove(*file);
}
