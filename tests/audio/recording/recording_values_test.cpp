#include "audio/devices/audio_input_device_info.h"
#include "audio/devices/audio_input_device_restore_result.h"
#include "audio/devices/audio_input_device_switch_result.h"
#include "audio/recording/audio_recorder_error.h"
#include "audio/recording/audio_recording_startup_admission.h"

#include <gtest/gtest.h>

using namespace venkal;

TEST(AudioRecorderErrorTest, NoInputDeviceTextsAreFixedWhateverTheCatalogSays)
{
    const AudioTextCatalogLookup catalog = [](const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("catalog text"));
    };
    EXPECT_TRUE(audioRecorderErrorMessage(AudioRecorderError::noInputDevice, QStringLiteral("es"), catalog)
                    .startsWith(QStringLiteral("No hay ningún micrófono disponible.")));
    EXPECT_TRUE(audioRecorderErrorMessage(AudioRecorderError::noInputDevice, QStringLiteral("ko"), catalog)
                    .startsWith(QStringLiteral("사용할 수 있는 마이크가 없습니다.")));
    // The other cases come from the catalog, or stay English when it has nothing.
    EXPECT_EQ(audioRecorderErrorMessage(AudioRecorderError::failedToStart, QStringLiteral("ko"), catalog),
        QStringLiteral("catalog text"));
    EXPECT_EQ(audioRecorderErrorMessage(AudioRecorderError::failedToStart, QStringLiteral("ko"),
                  [](const QString&, const QString&) { return std::optional<QString>(); }),
        QStringLiteral("Unable to start recording."));
    EXPECT_EQ(audioRecorderErrorMessage(AudioRecorderError::alreadyRecording, QStringLiteral("zh-Hans"), catalog),
        QStringLiteral("录音已经在进行中。"));
    for (auto error : { AudioRecorderError::alreadyRecording, AudioRecorderError::failedToStart,
             AudioRecorderError::noInputDevice })
        EXPECT_EQ(audioRecorderErrorDescription(error), audioRecorderErrorMessage(error, QStringLiteral("en"), catalog));
}

TEST(AudioInputDeviceResultTest, StatusesParseOnlyTheirExactRawValues)
{
    using Restore = AudioInputDeviceRestoreResult;
    EXPECT_EQ(Restore::statusFromRawValue(QStringLiteral("skippedCurrentDefaultChanged")),
        Restore::Status::skippedCurrentDefaultChanged);
    EXPECT_EQ(Restore::statusFromRawValue(QStringLiteral("skippedCurrentDefault")), std::nullopt);
    EXPECT_EQ(Restore::statusFromRawValue(QStringLiteral("Restored")), std::nullopt);
    EXPECT_EQ(Restore::rawValue(Restore::Status::restoreFailed), QStringLiteral("restoreFailed"));
    using Switch = AudioInputDeviceSwitchResult;
    EXPECT_EQ(Switch::statusFromRawValue(QStringLiteral("switchFailed")), Switch::Status::switchFailed);
    EXPECT_EQ(Switch::statusFromRawValue(QStringLiteral("switched ")), std::nullopt);
}

TEST(AudioInputDeviceInfoTest, DerivedValues)
{
    AudioInputDeviceInfo device;
    device.id = 73;
    device.name = QStringLiteral(" \n ");
    EXPECT_EQ(device.displayName(), QStringLiteral("Input Device 73"));
    device.name = QStringLiteral("  Desk Mic ");
    EXPECT_EQ(device.displayName(), QStringLiteral("  Desk Mic "));
    device.uid = QStringLiteral("  ");
    EXPECT_FALSE(device.historyKey().has_value());
    device.uid = QStringLiteral(" alsa_input.usb-1 ");
    EXPECT_EQ(device.historyKey(), QStringLiteral("alsa_input.usb-1"));
}

TEST(AudioInputTransportTypeTest, SourcePropertiesMapToTransports)
{
    using P = AudioInputTransport::SourceProperties;
    struct Case {
        P properties;
        AudioInputTransportType expected;
    };
    const Case cases[] = {
        { P { "usb", "alsa", "", "sound", "module-alsa-card.c" }, AudioInputTransportType::usb },
        { P { "pci", "alsa", "internal", "sound", "module-alsa-card.c" }, AudioInputTransportType::builtIn },
        { P { "pci", "alsa", "", "sound", "module-alsa-card.c" }, AudioInputTransportType::pci },
        { P { "", "bluez", "headset", "", "module-bluez5-device.c" }, AudioInputTransportType::bluetooth },
        { P { "", "", "", "", "module-pipe-source.c" }, AudioInputTransportType::virtual_ },
        { P { "", "", "", "abstract", "module-null-sink.c" }, AudioInputTransportType::virtual_ },
        { P { "isa", "", "", "", "" }, AudioInputTransportType::other },
        { P { "", "", "", "", "" }, AudioInputTransportType::unknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioInputTransport::fromSourceProperties(c.properties), c.expected) << c.properties.driver.toStdString();
    EXPECT_EQ(AudioInputTransport::fromRawValue(QStringLiteral("virtual")), AudioInputTransportType::virtual_);
    EXPECT_EQ(AudioInputTransport::fromRawValue(QStringLiteral("USB")), std::nullopt);
}

TEST(AudioRecordingStartupAdmissionTest, IsCurrentOnlyForTheActiveStartInItsNamespace)
{
    const QUuid id = QUuid::createUuid();
    const AudioRecordingStartupAdmission withNamespace { id, QStringLiteral("user-1") };
    const AudioRecordingStartupAdmission withoutNamespace { id, std::nullopt };
    EXPECT_TRUE(withNamespace.isCurrent(id, QStringLiteral("user-1"), false));
    EXPECT_TRUE(withoutNamespace.isCurrent(id, std::nullopt, false));
    EXPECT_FALSE(withNamespace.isCurrent(id, QStringLiteral("user-1"), true));
    EXPECT_FALSE(withNamespace.isCurrent(QUuid::createUuid(), QStringLiteral("user-1"), false));
    EXPECT_FALSE(withNamespace.isCurrent(std::nullopt, QStringLiteral("user-1"), false));
    EXPECT_FALSE(withNamespace.isCurrent(id, std::nullopt, false));
    EXPECT_FALSE(withoutNamespace.isCurrent(id, QStringLiteral("user-1"), false));
}
