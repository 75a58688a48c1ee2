#include "audio/recording/audio_recorder.h"
#include "audio/devices/pulse_audio_device_system.h"
#include "audio/analysis/voice_activity_session.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/audio/capture_fakes.h"
#include "tests/audio/await_task.h"
#include "tests/audio/capture_fixtures.h"
#include "tests/support/services/private_pulse_server.h"

#include <QCoreApplication>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <thread>

using namespace venkal;
using namespace venkal::testing;

namespace {

template <class Predicate>
bool spinUntil(Predicate predicate, int rounds = 30000)
{
    for (int i = 0; i < rounds && !predicate(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(500);
    }
    return predicate();
}

bool isLoadedInThisProcess(const char* soname)
{
    void* handle = ::dlopen(soname, RTLD_NOLOAD | RTLD_LAZY);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

}  // namespace

TEST(PulseAudioCaptureTest, RecordsTheVirtualMicrophoneThroughTheServer)
{
    PrivatePulseServer server;
    const QString problem = server.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << "SKIPPED LOUDLY: the private PulseAudio server could not start: " << problem.toStdString();

    // Nothing links the server's client or the converter: the first device list and the first
    // recording load them (this test has a process of its own).
    EXPECT_FALSE(isLoadedInThisProcess("libpulse.so.0"));
    EXPECT_FALSE(isLoadedInThisProcess("libsoxr.so.0"));
    EXPECT_FALSE(isLoadedInThisProcess("libwebrtc_audio_processing.so.1"));
    auto devices = std::make_shared<PulseAudioDeviceSystem>();
    const auto inputs = devices->allInputDevices();
    EXPECT_TRUE(isLoadedInThisProcess("libpulse.so.0"));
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
    // The recording's voice activity detector, as the hub makes one per recording: its library
    // comes with the first one.
    VoiceActivitySession activity;
    EXPECT_TRUE(activity.isAvailable());
    EXPECT_TRUE(isLoadedInThisProcess("libwebrtc_audio_processing.so.1"));
    std::atomic<qint64> sinkBytes { 0 };
    auto started = awaitTask(recorder.start(mic, [&](const QByteArray& pcm) -> Result<Done, AudioRecordingFailure> {
        activity.appendPCM(pcm);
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
    EXPECT_TRUE(isLoadedInThisProcess("libsoxr.so.0"));
    EXPECT_TRUE(activity.hasSpeech()) << "the detector heard no voice in " << activity.processedFrames() << " frames of speech";
    QFile::remove(*file);
}

// The device lists share one connection to the server. A server that went away and came back
// (a restart, here a new server) must be found again at once: a kept connection the old
// server dropped must neither answer "no devices" nor stay in use.
TEST(PulseAudioCaptureTest, TheDeviceListFollowsTheServerThroughARestart)
{
    auto server = std::make_unique<PrivatePulseServer>();
    const QString problem = server->start();
    if (!problem.isEmpty())
        GTEST_SKIP() << "SKIPPED LOUDLY: the private PulseAudio server could not start: " << problem.toStdString();
    PulseAudioDeviceSystem devices;
    ASSERT_EQ(devices.allInputDevices().size(), 1u);

    // Replaced between two lists: the second one already talks to the new server.
    server = std::make_unique<PrivatePulseServer>();
    ASSERT_TRUE(server->start().isEmpty());
    std::vector<AudioInputDeviceInfo> inputs = devices.allInputDevices();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs.front().uid, QStringLiteral("testmic"));
    ASSERT_TRUE(devices.currentDefaultInputDevice());
    EXPECT_EQ(devices.currentDefaultInputDevice()->uid, QStringLiteral("testmic"));

    // No server at all: nothing listed; one started later is found.
    server.reset();
    EXPECT_TRUE(devices.allInputDevices().empty());
    EXPECT_FALSE(devices.currentDefaultInputDevice());
    server = std::make_unique<PrivatePulseServer>();
    ASSERT_TRUE(server->start().isEmpty());
    inputs = devices.allInputDevices();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs.front().uid, QStringLiteral("testmic"));
}
