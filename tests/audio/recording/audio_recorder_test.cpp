#include "audio/recording/audio_recorder.h"
#include "audio/recording/system_audio_recording_driver.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/audio/capture_fakes.h"
#include "tests/audio/await_task.h"
#include "tests/audio/capture_fixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace venkal;
using namespace venkal::testing;
using State = AudioRecorder::LifecycleState;

namespace {

// A gate that the lifecycle queue waits at until the test opens it.
class Gate {
public:
    void open()
    {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock guard(m_lock);
        m_arrived = true;
        m_changed.notify_all();
        // A test that fails before it opens the gate must not leave the queue stuck here.
        if (!m_changed.wait_for(guard, testWaitDeadline(), [&] { return m_open; }))
            ADD_FAILURE() << "the lifecycle queue waited in vain for the test to open its gate";
    }
    bool arrived()
    {
        std::lock_guard guard(m_lock);
        return m_arrived;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_arrived = false;
};

// A driver whose every step the test scripts. Its recordings are real files.
class ScriptedDriver final : public AudioRecordingDriver {
public:
    explicit ScriptedDriver(QString directory) : m_directory(std::move(directory)) {}

    void setOnInterrupted(InterruptionHandler handler) override
    {
        std::lock_guard guard(m_lock);
        m_onInterrupted = std::move(handler);
        if (m_onInterrupted)
            lastHandler = m_onInterrupted;
    }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return device; }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return restore; }
    Result<AudioRecordingStartResult, AudioRecordingFailure> start(const std::optional<AudioInputDeviceInfo>&,
        RealtimePCMSink, const std::function<bool()>&) override
    {
        if (startGate)
            startGate->pass();
        if (startFailure)
            return Unexpected { *startFailure };
        const QString path = m_directory + QStringLiteral("/rec-%1.wav").arg(++starts);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF");
        m_file = path;
        if (interruptDuringStart)
            interrupt(path);
        return AudioRecordingStartResult { path, QDateTime::currentDateTimeUtc(), {} };
    }
    std::optional<QString> stop() override
    {
        ++stops;
        if (stopGate)
            stopGate->pass();
        if (stopReturnsNothing)
            return std::nullopt;
        return std::exchange(m_file, std::nullopt);
    }
    std::optional<AudioMeterLevels> currentMeterLevels() override { return AudioMeterLevels { 0.5, 0.25 }; }

    // As the capture does when it fails: from another thread, with the file or none.
    void interrupt(std::optional<QString> file)
    {
        InterruptionHandler handler;
        {
            std::lock_guard guard(m_lock);
            handler = m_onInterrupted;
        }
        if (handler)
            handler(std::move(file), 0);
    }
    std::optional<QString> currentFile() const { return m_file; }

    std::shared_ptr<Gate> startGate;
    std::shared_ptr<Gate> stopGate;
    std::optional<AudioRecordingFailure> startFailure;
    bool interruptDuringStart = false;
    bool stopReturnsNothing = false;
    std::optional<AudioInputDeviceInfo> device;
    AudioInputDeviceRestoreResult restore;
    std::atomic<int> starts { 0 };
    std::atomic<int> stops { 0 };
    InterruptionHandler lastHandler;

private:
    QString m_directory;
    mutable std::mutex m_lock;
    InterruptionHandler m_onInterrupted;
    std::optional<QString> m_file;
};

template <class Predicate>
bool spinUntil(Predicate predicate)
{
    for (int i = 0; i < 20000 && !predicate(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return predicate();
}

// Lets every queued hop (lifecycle queue and GUI thread) run.
void settle()
{
    AudioRecorder::lifecycleQueue().sync([] {});
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class AudioRecorderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<ScriptedDriver> driver = std::make_shared<ScriptedDriver>(dir.path());
    AudioRecorder recorder { driver };

    QString startRecording()
    {
        auto started = awaitTask(recorder.start());
        EXPECT_TRUE(started);
        return started ? started->fileURL : QString();
    }
};

}  // namespace

TEST_F(AudioRecorderTest, StartStopHandsTheFileToTheCallerOnce)
{
    QSignalSpy states(&recorder, &AudioRecorder::lifecycleStateChanged);
    EXPECT_EQ(recorder.currentMeterLevels(), std::nullopt);
    const QString file = startRecording();
    EXPECT_EQ(recorder.lifecycleState(), State::recording);
    EXPECT_EQ(recorder.currentMeterLevels(), (AudioMeterLevels { 0, 0 }));
    ASSERT_TRUE(spinUntil([&] { return recorder.currentMeterLevels() == AudioMeterLevels { 0.5, 0.25 }; }));
    settle();
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.last().at(0).value<State>(), State::recording);

    auto first = recorder.stop();
    auto second = awaitTask(recorder.stop());  // made while stopping
    EXPECT_EQ(second, std::nullopt);
    EXPECT_EQ(awaitTask(std::move(first)), file);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(recorder.lifecycleState(), State::idle);
    EXPECT_EQ(recorder.currentMeterLevels(), std::nullopt);
}

TEST_F(AudioRecorderTest, SecondStartIsRefusedInEveryActivePhase)
{
    driver->startGate = std::make_shared<Gate>();
    auto pending = recorder.start();
    EXPECT_EQ(awaitTask(recorder.start()).error().recorderError(), AudioRecorderError::alreadyRecording);
    EXPECT_EQ(awaitTask(recorder.stop()), std::nullopt);  // a start under way goes on
    driver->startGate->open();
    ASSERT_TRUE(awaitTask(std::move(pending)));
    EXPECT_EQ(awaitTask(recorder.start()).error().recorderError(), AudioRecorderError::alreadyRecording);
    driver->stopGate = std::make_shared<Gate>();
    auto stopping = recorder.stop();
    EXPECT_EQ(awaitTask(recorder.start()).error().recorderError(), AudioRecorderError::alreadyRecording);
    driver->stopGate->open();
    EXPECT_TRUE(awaitTask(std::move(stopping)));
}

TEST_F(AudioRecorderTest, StartFromACancelledTaskChangesNothing)
{
    QSignalSpy states(&recorder, &AudioRecorder::lifecycleStateChanged);
    auto token = AudioCancellationToken::make();
    token->cancel();
    auto result = awaitTask(recorder.start(std::nullopt, {}, token));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
    settle();
    EXPECT_EQ(recorder.lifecycleState(), State::idle);
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(driver->starts, 0);
}

TEST_F(AudioRecorderTest, CancelDiscardsTheRecordingAndAWaitingStop)
{
    const QString file = startRecording();
    recorder.cancel();
    EXPECT_EQ(recorder.lifecycleState(), State::cancelling);
    ASSERT_TRUE(spinUntil([&] { return recorder.lifecycleState() == State::idle; }));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(awaitTask(recorder.stop()), std::nullopt);

    const QString second = startRecording();
    driver->stopGate = std::make_shared<Gate>();
    auto stopping = recorder.stop();
    ASSERT_TRUE(spinUntil([&] { return driver->stopGate->arrived(); }));
    recorder.cancel();
    EXPECT_EQ(recorder.lifecycleState(), State::cancelling);
    // The stop answers at once, before the driver has even stopped.
    EXPECT_EQ(awaitTask(std::move(stopping)), std::nullopt);
    driver->stopGate->open();
    ASSERT_TRUE(spinUntil([&] { return recorder.lifecycleState() == State::idle; }));
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(AudioRecorderTest, CancellingTheAwaitingStartAnswersAtOnceAndDiscardsTheLateRecording)
{
    driver->startGate = std::make_shared<Gate>();
    auto token = AudioCancellationToken::make();
    auto pending = recorder.start(std::nullopt, {}, token);
    ASSERT_TRUE(spinUntil([&] { return driver->startGate->arrived(); }));
    token->cancel();
    auto result = awaitTask(std::move(pending));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
    driver->startGate->open();
    ASSERT_TRUE(spinUntil([&] { return recorder.lifecycleState() == State::idle && driver->stops == 1; }));
    settle();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("rec-1.wav"))));
    EXPECT_TRUE(awaitTask(recorder.start()));  // ready for the next one
}

TEST_F(AudioRecorderTest, CancellingTheAwaitingStopDiscardsTheRecording)
{
    const QString file = startRecording();
    driver->stopGate = std::make_shared<Gate>();
    auto token = AudioCancellationToken::make();
    auto stopping = recorder.stop(token);
    token->cancel();
    EXPECT_EQ(awaitTask(std::move(stopping)), std::nullopt);
    driver->stopGate->open();
    ASSERT_TRUE(spinUntil([&] { return recorder.lifecycleState() == State::idle; }));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(AudioRecorderTest, InterruptionGoesToTheHandlerOrIsDeleted)
{
    int calls = 0;
    std::optional<QString> received;
    recorder.setOnInterrupted([&](std::optional<QString> file, int) {
        ++calls;
        received = file;
        EXPECT_EQ(recorder.lifecycleState(), State::idle);
    });
    const QString file = startRecording();
    driver->interrupt(file);
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_EQ(received, file);
    EXPECT_TRUE(QFile::exists(file));  // the handler owns it now

    // A report that arrives after its lifecycle ended is ignored.
    auto stale = driver->lastHandler;
    const QString next = startRecording();
    stale(next, 0);
    settle();
    EXPECT_EQ(recorder.lifecycleState(), State::recording);
    EXPECT_EQ(calls, 1);

    // Without a handler the file goes.
    recorder.setOnInterrupted(nullptr);
    driver->interrupt(next);
    ASSERT_TRUE(spinUntil([&] { return recorder.lifecycleState() == State::idle; }));
    EXPECT_FALSE(QFile::exists(next));
}

TEST_F(AudioRecorderTest, StopTakesOverAnInterruptionUnderWay)
{
    int calls = 0;
    recorder.setOnInterrupted([&](std::optional<QString>, int) { ++calls; });
    const QString file = startRecording();
    driver->stopGate = std::make_shared<Gate>();
    driver->stopReturnsNothing = true;  // the file comes only with the report
    driver->interrupt(file);
    ASSERT_TRUE(spinUntil([&] { return driver->stopGate->arrived(); }));
    auto stopping = recorder.stop();
    driver->stopGate->open();
    EXPECT_EQ(awaitTask(std::move(stopping)), file);
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(AudioRecorderTest, FailuresDuringStart)
{
    driver->interruptDuringStart = true;
    auto died = awaitTask(recorder.start());
    ASSERT_FALSE(died);
    EXPECT_EQ(died.error().recorderError(), AudioRecorderError::failedToStart);
    ASSERT_TRUE(spinUntil([&] { return recorder.lifecycleState() == State::idle; }));
    settle();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("rec-1.wav"))));

    driver->interruptDuringStart = false;
    driver->startFailure = AudioRecordingFailure::recorder(AudioRecorderError::noInputDevice);
    auto refused = awaitTask(recorder.start());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), *driver->startFailure);
    EXPECT_EQ(recorder.lifecycleState(), State::idle);
    driver->startFailure.reset();
    EXPECT_TRUE(awaitTask(recorder.start()));
}

TEST_F(AudioRecorderTest, StaleStateIsNeverPublished)
{
    QSignalSpy states(&recorder, &AudioRecorder::lifecycleStateChanged);
    // starting, then cancelling before the GUI thread delivers anything: starting is never
    // published, and the lifecycle ends published as idle. The driver's start is held until the
    // cancel is made, or a quick queue could finish it first and the start would rightly win.
    driver->startGate = std::make_shared<Gate>();
    auto pending = recorder.start();
    recorder.cancel();
    driver->startGate->open();
    auto result = awaitTask(std::move(pending));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
    ASSERT_TRUE(spinUntil([&] { return recorder.lifecycleState() == State::idle; }));
    settle();
    ASSERT_FALSE(states.isEmpty());
    for (const auto& args : states)
        EXPECT_NE(args.at(0).value<State>(), State::starting);
    EXPECT_EQ(states.last().at(0).value<State>(), State::idle);
}

TEST(AudioRecorderSystemTest, RecordsThroughTheSystemDriverFromAFileFedSource)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("speech.wav"));
    ASSERT_TRUE(writeFloatWav(source, 48000, 2, sineTone(48000, 2, 0.3)));
    auto devices = std::make_shared<FakeAudioDeviceSystem>();
    devices->devices = { FakeAudioDeviceSystem::device(1, QStringLiteral("mic"), QStringLiteral("Mic")) };
    devices->defaultUID = QStringLiteral("mic");
    FileFedInputEngine* feeder = nullptr;
    devices->engineFactory = [&]() -> std::unique_ptr<AudioInputEngine> {
        auto engine = std::make_unique<FileFedInputEngine>(SoundFile::read(source));
        feeder = engine.get();
        return engine;
    };
    auto driver = SystemAudioRecordingDriver::create(&AudioRecorder::lifecycleQueue(), devices,
        std::make_shared<InMemoryUserDefaults>(), dir.path(), QStringLiteral("venkal"));
    AudioRecorder recorder(driver);
    std::atomic<qint64> sinkBytes { 0 };
    auto started = awaitTask(recorder.start(devices->devices[0], [&](const QByteArray& pcm) -> Result<Done, AudioRecordingFailure> {
        sinkBytes += pcm.size();
        return Done {};
    }));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->inputDeviceSwitch.status, AudioInputDeviceSwitchResult::Status::alreadyDefault);
    EXPECT_EQ(recorder.lastRecordedInputDevice()->uid, QStringLiteral("mic"));
    ASSERT_TRUE(spinUntil([&] { return feeder && feeder->finishedFeeding(); }));
    const auto file = awaitTask(recorder.stop());
    ASSERT_EQ(file, started->fileURL);
    const WavHeader header = readWavHeader(*file);
    EXPECT_TRUE(header.canonical);
    EXPECT_EQ(qint64(header.dataSize), sinkBytes.load());
    EXPECT_NEAR(double(header.dataSize) / 2, 4800, 16);
    EXPECT_EQ(recorder.lastInputDeviceRestoreResult().status, AudioInputDeviceRestoreResult::Status::notNeeded);
}
