// From the press of the dictation shortcut to the recorder driver's start call: the toggles,
// the start's refusal checks, the microphone check, the delivery route, the device choice
// on the recording queue and the recorder's own start steps. The permission and the device
// list are scripted, the driver only notes the moment it is called and refuses, so each run
// ends at once. The hub's own work must stay under 2 ms.
#include "app/hub/app_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/storage/background_file_store.h"
#include "audio/audio_recording_driver.h"
#include "dictation/recording/recording_control_service.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/session/lifecycle_notices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>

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

void BM_ShortcutPressToRecorderStart(benchmark::State& state)
{
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    AppState::Environment env;
    env.defaults = defaults;
    env.secrets = std::make_shared<InMemorySecretStore>();
    env.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
    env.files = std::make_shared<BackgroundFileStore>(
        storeDir.path(), std::chrono::milliseconds(300), QStringLiteral("bench-store"));
    env.lifecycle = &lifecycle;
    env.temporaryDirectory = QDir::tempPath();
    env.desktopSession = std::make_shared<ScriptedDesktopSession>();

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
