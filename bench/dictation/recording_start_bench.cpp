// From the press of the dictation shortcut to the recorder driver's start call: the toggles,
// the start's refusal checks, the microphone check, the delivery route, the device choice
// on the recording queue and the recorder's own start steps.
//
// BM_ShortcutPressToRecorderStart: the permission and the device list are scripted, the
// driver only notes the moment it is called and refuses, so each run ends at once. The hub's
// own work must stay under 2 ms.
//
// BM_ShortcutPressToRecorderStartOnPulseAudio: the same start with everything the program
// uses for real (the microphone check and the device list asking the sound server, the
// system recorder opening its stream) against a PulseAudio server of the bench's own whose
// virtual microphone is fed at a real device's pace. It also reports when the driver's start
// returned and when the first captured buffer reached the recording's sink, and the process's
// first start alone (it loads the sound server's client and the converter, which the program
// opens at their first use). Needs pulseaudio; says so and measures nothing without it.
#include "app/hub/app_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/storage/background_file_store.h"
#include "audio/devices/audio_device_system.h"
#include "audio/devices/input_device_permission_probe.h"
#include "audio/recording/audio_recorder.h"
#include "audio/recording/audio_recording_driver.h"
#include "audio/recording/serial_dispatch_queue.h"
#include "bench/bench_status.h"
#include "dictation/recording/recording_control_service.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/fake/scripted_permission_probe.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/support/services/private_pulse_server.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace {

using namespace venkal;
using BenchClock = std::chrono::steady_clock;

// Notes when the recorder reaches it and refuses the start.
class StartTimingDriver final : public AudioRecordingDriver {
public:
    void setOnInterrupted(InterruptionHandler) override { }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return std::nullopt; }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return {}; }
    Result<AudioRecordingStartResult, AudioRecordingFailure> start(
        const std::optional<AudioInputDeviceInfo>&, RealtimePCMSink, const std::function<bool()>&) override
    {
        reachedAt.store(BenchClock::now().time_since_epoch().count());
        return Unexpected { AudioRecordingFailure::platform(QStringLiteral("benchmark")) };
    }
    std::optional<QString> stop() override { return std::nullopt; }
    std::optional<AudioMeterLevels> currentMeterLevels() override { return std::nullopt; }

    std::atomic<BenchClock::rep> reachedAt { 0 };
};

std::vector<AudioInputDeviceInfo> benchDevices()
{
    AudioInputDeviceInfo builtIn;
    builtIn.id = 1;
    builtIn.uid = QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo");
    builtIn.name = QStringLiteral("Built-in Audio Analog Stereo");
    builtIn.inputChannelCount = 2;
    builtIn.isDefaultInput = true;
    builtIn.isAlive = true;
    AudioInputDeviceInfo headset = builtIn;
    headset.id = 2;
    headset.uid = QStringLiteral("bluez_input.00_11_22_33_44_55");
    headset.name = QStringLiteral("Headset");
    headset.isDefaultInput = false;
    return { builtIn, headset };
}

// The hub's surroundings for a start: stores in `storeDir`, scripted desktop, English.
AppState::Environment startBenchEnvironment(
    const QTemporaryDir& storeDir, LifecycleNotices& lifecycle, const std::shared_ptr<InMemoryUserDefaults>& defaults)
{
    AppState::Environment env;
    env.defaults = defaults;
    env.secrets = std::make_shared<InMemorySecretStore>();
    env.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
    env.files = std::make_shared<BackgroundFileStore>(
        storeDir.path(), std::chrono::milliseconds(300), QStringLiteral("bench-store"));
    env.lifecycle = &lifecycle;
    env.temporaryDirectory = storeDir.path();
    env.desktopSession = std::make_shared<ScriptedDesktopSession>();
    return env;
}

void BM_ShortcutPressToRecorderStart(benchmark::State& state)
{
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    AppState::Environment env = startBenchEnvironment(storeDir, lifecycle, defaults);

    auto driver = std::make_shared<StartTimingDriver>();
    RecordingControlService::Dependencies dependencies;
    dependencies.driver = driver;
    dependencies.defaults = defaults;
    const std::vector<AudioInputDeviceInfo> devices = benchDevices();
    dependencies.inputDevices = [devices] { return devices; };
    dependencies.isClamshellClosed = [] { return false; };
    dependencies.obtainMicrophoneAccess = []() -> QCoro::Task<bool> { co_return true; };
    dependencies.isAccessibilityTrusted = [] { return true; };
    auto service = std::make_unique<RecordingControlService>(std::move(dependencies));
    RecordingControlService* control = service.get();
    HubServices services;
    services.recordingControl = std::move(service);
    AppState hub(std::move(env), std::move(services));
    control->attach(hub);

    for (auto _ : state) {
        driver->reachedAt.store(0);
        const BenchClock::time_point pressed = BenchClock::now();
        control->toggleBaseRecording();
        while (driver->reachedAt.load() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const BenchClock::time_point reached { BenchClock::duration(driver->reachedAt.load()) };
        state.SetIterationTime(std::chrono::duration<double>(reached - pressed).count());
        // The refused start unwinds outside the measured span.
        while (hub.recording().recordingStartupID())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}
BENCHMARK(BM_ShortcutPressToRecorderStart)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// The system recorder's driver, noting when it is called, when its start returned and when the
// first captured buffer reached the sink.
class PulseTimingDriver final : public AudioRecordingDriver {
public:
    explicit PulseTimingDriver(std::shared_ptr<AudioRecordingDriver> system) : m_system(std::move(system)) { }

    void setOnInterrupted(InterruptionHandler handler) override { m_system->setOnInterrupted(std::move(handler)); }
    std::optional<AudioInputDeviceInfo> lastRecordedInputDevice() const override { return m_system->lastRecordedInputDevice(); }
    AudioInputDeviceRestoreResult lastInputDeviceRestoreResult() const override { return m_system->lastInputDeviceRestoreResult(); }
    Result<AudioRecordingStartResult, AudioRecordingFailure> start(const std::optional<AudioInputDeviceInfo>& device,
        RealtimePCMSink sink, const std::function<bool()>& isCancelled) override
    {
        reachedAt.store(BenchClock::now().time_since_epoch().count());
        std::atomic<BenchClock::rep>* firstBuffer = &firstBufferAt;
        RealtimePCMSink noting = [sink = std::move(sink), firstBuffer](const QByteArray& pcm) {
            BenchClock::rep none = 0;
            firstBuffer->compare_exchange_strong(none, BenchClock::now().time_since_epoch().count());
            return sink(pcm);
        };
        auto started = m_system->start(device, std::move(noting), isCancelled);
        // Written before the mark the GUI thread waits for, which publishes it.
        if (!started)
            failure = started.error().message();
        startedAt.store(BenchClock::now().time_since_epoch().count());
        return started;
    }
    std::optional<QString> stop() override { return m_system->stop(); }
    std::optional<AudioMeterLevels> currentMeterLevels() override { return m_system->currentMeterLevels(); }

    void reset()
    {
        reachedAt.store(0);
        startedAt.store(0);
        firstBufferAt.store(0);
    }

    std::atomic<BenchClock::rep> reachedAt { 0 };
    std::atomic<BenchClock::rep> startedAt { 0 };
    std::atomic<BenchClock::rep> firstBufferAt { 0 };
    QString failure;

private:
    std::shared_ptr<AudioRecordingDriver> m_system;
};

// The sound server's device system, summing the time its device lists take: the start's
// wait for the server, told apart from the hub's own work.
class PulseTimingDevices final : public AudioDeviceSystem {
public:
    explicit PulseTimingDevices(std::shared_ptr<AudioDeviceSystem> devices) : m_devices(std::move(devices)) { }

    std::vector<AudioInputDeviceInfo> allInputDevices() override
    {
        const BenchClock::time_point started = BenchClock::now();
        std::vector<AudioInputDeviceInfo> devices = m_devices->allInputDevices();
        listing += (BenchClock::now() - started).count();
        ++lists;
        return devices;
    }
    std::optional<AudioInputDeviceInfo> currentDefaultInputDevice() override { return m_devices->currentDefaultInputDevice(); }
    std::int32_t setDefaultInputDevice(const AudioInputDeviceInfo& device) override { return m_devices->setDefaultInputDevice(device); }
    bool isClamshellClosed() override { return m_devices->isClamshellClosed(); }
    std::unique_ptr<AudioInputEngine> makeInputEngine() override { return m_devices->makeInputEngine(); }

    std::atomic<BenchClock::rep> listing { 0 };
    std::atomic<int> lists { 0 };

private:
    std::shared_ptr<AudioDeviceSystem> m_devices;
};

// The bench's sound server and the feed of its microphone (quiet noise at a real device's
// pace), started once for the whole program and stopped at its end.
struct PulseBenchServer {
    std::unique_ptr<venkal::testing::PrivatePulseServer> server;
    std::vector<float> samples;
    std::atomic<bool> fed { false };
    std::thread feeder;
    QString problem;
};

PulseBenchServer* pulseBenchServerMade = nullptr;

PulseBenchServer& pulseBenchServer()
{
    static PulseBenchServer* made = pulseBenchServerMade = [] {
        auto* bench = new PulseBenchServer;
        bench->server = std::make_unique<venkal::testing::PrivatePulseServer>();
        bench->problem = bench->server->start();
        if (!bench->problem.isEmpty())
            return bench;
        // Two minutes of 48 kHz stereo, far more than the runs take.
        bench->samples.resize(std::size_t(48000) * 2 * 120);
        std::uint32_t noise = 12345;
        for (float& sample : bench->samples) {
            noise = noise * 1664525u + 1013904223u;
            sample = float(int(noise >> 16) - 32768) / 32768.0f * 0.01f;
        }
        bench->feeder = std::thread(venkal::testing::feedMicrophone, bench->server->fifo(), std::cref(bench->samples), std::ref(bench->fed));
        return bench;
    }();
    return *made;
}

void stopPulseBenchServer()
{
    if (!pulseBenchServerMade)
        return;
    PulseBenchServer& bench = *pulseBenchServerMade;
    // The server goes first: the feeder's next write then fails and it ends.
    bench.server.reset();
    if (bench.feeder.joinable())
        bench.feeder.join();
}

template <class Predicate>
bool spinBenchUntil(Predicate done, std::chrono::milliseconds limit)
{
    const BenchClock::time_point deadline = BenchClock::now() + limit;
    while (!done()) {
        if (BenchClock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_ShortcutPressToRecorderStartOnPulseAudio(benchmark::State& state)
{
    PulseBenchServer& pulse = pulseBenchServer();
    if (!pulse.problem.isEmpty()) {
        venkal::bench::failCase(("no PulseAudio server: " + pulse.problem).toUtf8().constData());
        return;
    }
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    AppState::Environment env = startBenchEnvironment(storeDir, lifecycle, defaults);
    // The microphone check of the program: an input device listed by the sound server.
    env.microphonePermission = std::make_shared<InputDevicePermissionProbe>();
    env.accessibilityPermission = std::make_shared<ScriptedPermissionProbe>(true);

    // The program's recorder, device list, lid check and microphone check; only the
    // accessibility trust is scripted (this bench has no accessibility bus).
    const std::shared_ptr<AudioDeviceSystem> pulseDevices = AudioDeviceSystem::live();
    auto devices = std::make_shared<PulseTimingDevices>(pulseDevices);
    AudioDeviceSystem::setLiveForTesting(devices);
    auto driver = std::make_shared<PulseTimingDriver>(AudioRecorder::makeSystemDriver(defaults));
    RecordingControlService::Dependencies dependencies;
    dependencies.driver = driver;
    dependencies.defaults = defaults;
    dependencies.isAccessibilityTrusted = [] { return true; };
    auto service = std::make_unique<RecordingControlService>(std::move(dependencies));
    RecordingControlService* control = service.get();
    HubServices services;
    services.recordingControl = std::move(service);
    AppState hub(std::move(env), std::move(services));
    control->attach(hub);

    double toReturn = 0;
    double toFirstBuffer = 0;
    double serverReads = 0;
    double pressToDriver = 0;
    // The process's first start: it also loads the sound server's client and opens the first
    // connection, which every later start finds made.
    double firstPressToDriver = -1;
    double firstToReturn = -1;
    int buffers = 0;
    for (auto _ : state) {
        // The previous recording's wind-down on the recording queue ends before the press, as
        // it has long ended when a person starts the next recording.
        auto drained = std::make_shared<std::atomic<bool>>(false);
        AudioRecorder::lifecycleQueue().async([drained] { drained->store(true); });
        spinBenchUntil([&] { return drained->load(); }, std::chrono::seconds(5));
        driver->reset();
        const BenchClock::rep listedBefore = devices->listing.load();
        const BenchClock::time_point pressed = BenchClock::now();
        control->toggleBaseRecording();
        if (!spinBenchUntil([&] { return driver->reachedAt.load() != 0; }, std::chrono::seconds(5))) {
            venkal::bench::failCase("the start never reached the recorder's driver");
            return;
        }
        const BenchClock::time_point reached { BenchClock::duration(driver->reachedAt.load()) };
        state.SetIterationTime(std::chrono::duration<double>(reached - pressed).count());
        pressToDriver += std::chrono::duration<double>(reached - pressed).count();
        if (firstPressToDriver < 0)
            firstPressToDriver = std::chrono::duration<double>(reached - pressed).count();
        // Only the lists made before the driver was called: the driver lists none itself.
        serverReads += std::chrono::duration<double>(BenchClock::duration(devices->listing.load() - listedBefore)).count();
        if (!spinBenchUntil([&] { return driver->startedAt.load() != 0; }, std::chrono::seconds(5)) || !driver->failure.isEmpty()) {
            venkal::bench::failCase(("the recorder did not start: " + driver->failure).toUtf8().constData());
            return;
        }
        const double returned
            = std::chrono::duration<double>(BenchClock::time_point { BenchClock::duration(driver->startedAt.load()) } - pressed).count();
        toReturn += returned;
        if (firstToReturn < 0)
            firstToReturn = returned;
        if (spinBenchUntil([&] { return driver->firstBufferAt.load() != 0; }, std::chrono::seconds(2))) {
            ++buffers;
            toFirstBuffer += std::chrono::duration<double>(
                BenchClock::time_point { BenchClock::duration(driver->firstBufferAt.load()) } - pressed).count();
        }
        // The recording is cancelled and wound down outside the measured span.
        spinBenchUntil([&] { return hub.isRecording(); }, std::chrono::seconds(5));
        control->cancelRecording();
        spinBenchUntil([&] {
            return !hub.isRecording() && !hub.recording().recordingStartupID() && !hub.recording().isBusy()
                && control->recorder()->lifecycleState() == AudioRecorder::LifecycleState::idle;
        }, std::chrono::seconds(5));
    }
    const double runs = double(state.iterations());
    state.counters["server_lists_ms"] = runs > 0 ? serverReads / runs * 1000 : 0;
    state.counters["hub_own_ms"] = runs > 0 ? (pressToDriver - serverReads) / runs * 1000 : 0;
    state.counters["lists_per_start"] = runs > 0 ? devices->lists.load() / runs : 0;
    state.counters["driver_returned_ms"] = runs > 0 ? toReturn / runs * 1000 : 0;
    state.counters["first_buffer_ms"] = buffers > 0 ? toFirstBuffer / buffers * 1000 : 0;
    state.counters["buffers_seen"] = buffers;
    state.counters["first_start_to_driver_ms"] = firstPressToDriver * 1000;
    state.counters["first_start_returned_ms"] = firstToReturn * 1000;
    AudioDeviceSystem::setLiveForTesting(pulseDevices);
}
BENCHMARK(BM_ShortcutPressToRecorderStartOnPulseAudio)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

// The two sound-server reads of a start taken alone: the microphone check's device list (off
// the GUI thread) and the device choice's list (on the recording queue) each ask the server.
void BM_PulseAudioInputDeviceList(benchmark::State& state)
{
    PulseBenchServer& pulse = pulseBenchServer();
    if (!pulse.problem.isEmpty()) {
        venkal::bench::failCase(("no PulseAudio server: " + pulse.problem).toUtf8().constData());
        return;
    }
    const std::shared_ptr<AudioDeviceSystem> devices = AudioDeviceSystem::live();
    std::size_t listed = 0;
    for (auto _ : state)
        listed += devices->allInputDevices().size();
    state.counters["devices"] = benchmark::Counter(double(listed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PulseAudioInputDeviceList)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The feeder's write into a pipe whose server went away must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopPulseBenchServer();
    return status;
}
