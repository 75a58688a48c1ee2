#include "audio/recording/system_audio_recording_driver.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/audio/capture_fakes.h"
#include "tests/audio/capture_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace venkal;
using namespace venkal::testing;
using SwitchStatus = AudioInputDeviceSwitchResult::Status;
using RestoreStatus = AudioInputDeviceRestoreResult::Status;

namespace {

const QString kBuiltIn = QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo");
const QString kHeadset = QStringLiteral("bluez_input.00_11_22_33_44_55");

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devices = std::make_shared<FakeAudioDeviceSystem>();
        devices->devices = { FakeAudioDeviceSystem::device(1, kBuiltIn, QStringLiteral("Built-in")),
            FakeAudioDeviceSystem::device(2, kHeadset, QStringLiteral("Headset")) };
        devices->defaultUID = kBuiltIn;
        devices->engineFactory = [this]() -> std::unique_ptr<AudioInputEngine> {
            SoundFile file;
            file.sampleRate = 48000;
            file.channels = 2;
            file.samples = sineTone(48000, 2, 0.2);
            auto engine = std::make_unique<FileFedInputEngine>(file, hardware);
            engine->startFailure = engineStartFailure;
            return engine;
        };
        defaults = std::make_shared<InMemoryUserDefaults>();
        driver = makeDriver();
    }

    std::shared_ptr<SystemAudioRecordingDriver> makeDriver()
    {
        return SystemAudioRecordingDriver::create(&queue, devices, defaults, temp.path(), QStringLiteral("com.example.Venkal"));
    }

    Result<AudioRecordingStartResult, AudioRecordingFailure> start(SystemAudioRecordingDriver& d,
        std::optional<AudioInputDeviceInfo> device, std::function<bool()> isCancelled = [] { return false; },
        RealtimePCMSink sink = {})
    {
        std::optional<Result<AudioRecordingStartResult, AudioRecordingFailure>> result;
        queue.sync([&] { result.emplace(d.start(device, std::move(sink), isCancelled)); });
        return std::move(*result);
    }
    std::optional<QString> stop(SystemAudioRecordingDriver& d)
    {
        std::optional<QString> file;
        queue.sync([&] { file = d.stop(); });
        return file;
    }
    AudioInputDeviceInfo headset() { return devices->devices[1]; }
    QStringList filesInTemp() { return QDir(temp.path()).entryList(QDir::Files); }

    SerialDispatchQueue queue { QStringLiteral("com.venkal.audio-lifecycle") };
    QTemporaryDir temp;
    std::shared_ptr<FakeAudioDeviceSystem> devices;
    std::shared_ptr<InMemoryUserDefaults> defaults;
    std::shared_ptr<SystemAudioRecordingDriver> driver;
    AudioStreamFormat hardware;
    std::optional<AudioRecordingFailure> engineStartFailure;
};

}  // namespace

TEST_F(DriverTest, RequestedDeviceIsDefaultForTheRecordingAndGivenBackAfter)
{
    auto started = start(*driver, headset());
    ASSERT_TRUE(started);
    EXPECT_EQ(started->inputDeviceSwitch, (AudioInputDeviceSwitchResult { SwitchStatus::switched, kBuiltIn, kHeadset, std::nullopt }));
    EXPECT_TRUE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));
    EXPECT_EQ(devices->currentDefaultUID(), kHeadset);
    EXPECT_EQ(driver->lastRecordedInputDevice()->uid, kHeadset);
    EXPECT_TRUE(QFileInfo(started->fileURL).fileName().startsWith(QStringLiteral("venkal-com-example-venkal-recording-")));

    const auto file = stop(*driver);
    ASSERT_EQ(file, started->fileURL);
    EXPECT_TRUE(readWavHeader(*file).canonical);
    EXPECT_EQ(driver->lastInputDeviceRestoreResult().status, RestoreStatus::restored);
    EXPECT_EQ(devices->currentDefaultUID(), kBuiltIn);
    EXPECT_FALSE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));
}

TEST_F(DriverTest, DeviceThatIsAlreadyDefaultNeedsNoOverride)
{
    auto started = start(*driver, devices->devices[0]);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->inputDeviceSwitch.status, SwitchStatus::alreadyDefault);
    EXPECT_FALSE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));
    stop(*driver);
    EXPECT_EQ(driver->lastInputDeviceRestoreResult().status, RestoreStatus::notNeeded);
    EXPECT_TRUE(devices->setCalls.empty());
}

TEST_F(DriverTest, UsersOwnChoiceDuringTheRecordingIsLeftAlone)
{
    devices->devices.push_back(FakeAudioDeviceSystem::device(3, QStringLiteral("usb-mic"), QStringLiteral("USB")));
    ASSERT_TRUE(start(*driver, headset()));
    devices->setDefault(QStringLiteral("usb-mic"));
    stop(*driver);
    EXPECT_EQ(driver->lastInputDeviceRestoreResult().status, RestoreStatus::skippedCurrentDefaultChanged);
    EXPECT_EQ(devices->currentDefaultUID(), QStringLiteral("usb-mic"));
    EXPECT_FALSE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));
}

TEST_F(DriverTest, SlowReadBackIsConfirmedAndAnUnconfirmedSwitchIsStillRepaired)
{
    // The server shows the new default on the third read: a single read would call it failed.
    devices->readBackLag = 3;
    auto started = start(*driver, headset());
    ASSERT_TRUE(started);
    EXPECT_EQ(started->inputDeviceSwitch.status, SwitchStatus::switched);
    stop(*driver);
    EXPECT_EQ(devices->currentDefaultUID(), kBuiltIn);

    // Slower than every confirmation read: reported as failed, yet the record stays, and when
    // the switch lands after all, the stop puts the user's default back.
    devices->readBackLag = SystemAudioRecordingDriver::kConfirmationReads + 1;
    started = start(*driver, headset());
    ASSERT_TRUE(started);
    EXPECT_EQ(started->inputDeviceSwitch.status, SwitchStatus::switchFailed);
    EXPECT_EQ(started->inputDeviceSwitch.errorCode, -1);
    EXPECT_TRUE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));
    devices->readBackLag = 0;
    stop(*driver);
    EXPECT_EQ(driver->lastInputDeviceRestoreResult().status, RestoreStatus::restored);
    EXPECT_EQ(devices->currentDefaultUID(), kBuiltIn);
    EXPECT_FALSE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));

    // A switch the server refused outright leaves no record.
    devices->readBackLag = 0;
    devices->setStatus = 5;
    started = start(*driver, headset());
    ASSERT_TRUE(started);
    EXPECT_EQ(started->inputDeviceSwitch, (AudioInputDeviceSwitchResult { SwitchStatus::switchFailed, kBuiltIn, kHeadset, 5 }));
    EXPECT_FALSE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));
    stop(*driver);
}

TEST_F(DriverTest, FailedRestoreKeepsTheRecordForTheLaunchRepair)
{
    ASSERT_TRUE(start(*driver, headset()));
    devices->readBackLag = 1000;  // accepted, never shown
    stop(*driver);
    EXPECT_EQ(driver->lastInputDeviceRestoreResult().status, RestoreStatus::restoreFailed);
    EXPECT_EQ(driver->lastInputDeviceRestoreResult().errorCode, -1);
    EXPECT_TRUE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));

    devices->readBackLag = 0;
    devices->setDefault(kHeadset);
    const auto repaired = SystemAudioRecordingDriver::recoverDanglingInputDeviceOverride(*defaults, *devices);
    EXPECT_EQ(repaired, (AudioInputDeviceRestoreResult { RestoreStatus::restored, kBuiltIn, kHeadset, std::nullopt }));
    EXPECT_EQ(devices->currentDefaultUID(), kBuiltIn);
    EXPECT_FALSE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));
}

TEST_F(DriverTest, LaunchRepairCases)
{
    const QByteArray record = R"({"originalUID":")" + kBuiltIn.toUtf8() + R"(","forcedUID":")" + kHeadset.toUtf8()
        + R"(","startedAt":788000000})";
    struct Case {
        const char* name;
        QVariant stored;
        QString currentDefault;
        bool originalPresent;
        RestoreStatus expected;
        bool recordStays;
    };
    const Case cases[] = {
        { "no record", QVariant(), kHeadset, true, RestoreStatus::notNeeded, false },
        { "undecodable record stays", QVariant(QByteArray("{nope")), kHeadset, true, RestoreStatus::notNeeded, true },
        { "forced still default", QVariant(record), kHeadset, true, RestoreStatus::restored, false },
        { "default changed since", QVariant(record), QStringLiteral("other"), true, RestoreStatus::skippedCurrentDefaultChanged, false },
        { "original gone", QVariant(record), kHeadset, false, RestoreStatus::originalDeviceMissing, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryUserDefaults store;
        if (c.stored.isValid())
            store.set(SystemAudioRecordingDriver::kPendingOverrideKey, c.stored);
        FakeAudioDeviceSystem system;
        system.devices = { FakeAudioDeviceSystem::device(2, kHeadset, QStringLiteral("Headset")),
            FakeAudioDeviceSystem::device(4, QStringLiteral("other"), QStringLiteral("Other")) };
        if (c.originalPresent)
            system.devices.push_back(FakeAudioDeviceSystem::device(1, kBuiltIn, QStringLiteral("Built-in")));
        system.defaultUID = c.currentDefault;
        EXPECT_EQ(SystemAudioRecordingDriver::recoverDanglingInputDeviceOverride(store, system).status, c.expected);
        EXPECT_EQ(store.contains(SystemAudioRecordingDriver::kPendingOverrideKey), c.recordStays);
    }
}

TEST_F(DriverTest, OneRecordingPerProcessAndCancellationAfterTheSwitchRestores)
{
    auto other = makeDriver();
    ASSERT_TRUE(start(*driver, std::nullopt));
    EXPECT_EQ(start(*driver, std::nullopt).error().recorderError(), AudioRecorderError::alreadyRecording);
    EXPECT_EQ(start(*other, std::nullopt).error().recorderError(), AudioRecorderError::alreadyRecording);
    stop(*driver);
    for (const auto& name : filesInTemp())
        QFile::remove(temp.filePath(name));

    int checks = 0;
    auto cancelled = start(*other, headset(), [&] { return ++checks >= 2; });
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancellation());
    EXPECT_EQ(devices->currentDefaultUID(), kBuiltIn);
    EXPECT_FALSE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));
    EXPECT_TRUE(filesInTemp().isEmpty());
    EXPECT_TRUE(start(*driver, std::nullopt));  // the process-wide slot was given back
    stop(*driver);
}

TEST_F(DriverTest, FailedStartsLeaveNoFileAndNoOverride)
{
    hardware = { 48000, 0, true };  // no microphone behind the default source
    auto noDevice = start(*driver, headset());
    ASSERT_FALSE(noDevice);
    EXPECT_EQ(noDevice.error().recorderError(), AudioRecorderError::noInputDevice);
    EXPECT_EQ(devices->currentDefaultUID(), kBuiltIn);

    hardware = {};
    engineStartFailure = AudioRecordingFailure::platform(QStringLiteral("Connection refused"), 6);
    auto refused = start(*driver, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), 6);
    EXPECT_TRUE(filesInTemp().isEmpty());
    EXPECT_FALSE(defaults->contains(SystemAudioRecordingDriver::kPendingOverrideKey));
}

// The input going away mid-recording, or the sink beside the file (the voice activity detector's)
// failing, ends it, and what was recorded until then goes to the interruption handler as a
// complete file: it is the person's speech, handled as a take that ended by itself.
TEST_F(DriverTest, ATakeEndedMidRecordingHandsWhatCameBeforeToTheInterruption)
{
    enum class End { inputGoesAway, sinkFails };
    for (End end : { End::inputGoesAway, End::sinkFails }) {
        SCOPED_TRACE(int(end));
        std::promise<std::optional<QString>> interrupted;
        queue.sync([&] { driver->setOnInterrupted([&](std::optional<QString> file, int) { interrupted.set_value(file); }); });
        std::atomic<int> chunks { 0 };
        RealtimePCMSink sink = [&](const QByteArray&) -> Result<Done, AudioRecordingFailure> {
            if (end == End::sinkFails && ++chunks == 3)
                return Unexpected { AudioRecordingFailure::sink(QStringLiteral("detector gone")) };
            return Done {};
        };
        const auto started = start(*driver, std::nullopt, [] { return false; }, sink);
        ASSERT_TRUE(started);
        if (end == End::inputGoesAway)
            static_cast<FileFedInputEngine*>(devices->lastEngine)->changeConfiguration();
        auto future = interrupted.get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const std::optional<QString> file = future.get();
        ASSERT_TRUE(file) << "the words said until then were discarded";
        EXPECT_EQ(*file, started->fileURL);
        ASSERT_TRUE(QFile::exists(*file));
        EXPECT_EQ(qint64(readWavHeader(*file).dataSize) + 44, QFileInfo(*file).size());
        if (end == End::sinkFails) {
            EXPECT_GT(readWavHeader(*file).dataSize, 0u);
        }
        EXPECT_EQ(stop(*driver), std::nullopt);  // already idle
        queue.sync([&] { driver->setOnInterrupted(nullptr); });
    }
}
