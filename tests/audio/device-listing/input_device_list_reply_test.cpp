#include "audio/device-listing/input_device_list_reply.h"

#include <gtest/gtest.h>

#include <limits>

using namespace venkal;

namespace {

AudioInputDeviceInfo everyFieldListed()
{
    AudioInputDeviceInfo device;
    device.id = std::numeric_limits<std::uint32_t>::max();
    device.uid = QStringLiteral("alsa_input.usb-0d8c_USB_Audio-00.mono-fallback");
    device.name = QStringLiteral("Micrófono «USB» 麦克风");
    device.sampleRateHz = 48000;
    device.inputChannelCount = 2;
    device.transportType = AudioInputTransportType::usb;
    device.isDefaultInput = true;
    device.isDefaultOutput = true;
    device.isAlive = false;
    device.isHidden = true;
    device.formFactor = QStringLiteral("headset");
    return device;
}

}  // namespace

// What the helper writes, the program reads back as the same devices: every field, and the
// absent optional ones stay absent (not empty, not false).
TEST(InputDeviceListReply, TheProgramReadsBackEveryDeviceTheHelperWrote)
{
    AudioInputDeviceInfo bare;
    bare.id = 0;
    AudioInputDeviceInfo blankName;
    blankName.id = 7;
    blankName.name = QString();
    blankName.uid = QStringLiteral("  ");
    blankName.transportType = AudioInputTransportType::virtual_;
    blankName.inputChannelCount = 1;
    const struct {
        const char* name;
        std::vector<AudioInputDeviceInfo> devices;
    } cases[] = {
        { "no devices", {} },
        { "one with every field", { everyFieldListed() } },
        { "one with none of the optional fields", { bare } },
        { "the server's order kept, blank texts kept", { blankName, everyFieldListed(), bare } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InputDeviceListReply written { c.devices };
        const std::optional<InputDeviceListReply> read = InputDeviceListReply::decode(written.encoded());
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, written);
    }
}

// An answer that is not whole is no list: the program treats it as a failed helper and grants
// nothing, rather than reading a half-written or foreign answer as "no devices" or worse.
TEST(InputDeviceListReply, AnAnswerThatIsNotAWholeListIsNone)
{
    const QByteArray device = R"({"id":3,"inputChannelCount":1,"transportType":"usb","isDefaultInput":true,"isDefaultOutput":false)";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "nothing", QByteArray() },
        { "not JSON", "devices: mic" },
        { "cut off", QByteArray(R"({"devices":[)") + device },
        { "something after the answer", QByteArray(R"({"devices":[)") + device + "}]} {}" },
        { "a list at the top", "[]" },
        { "no devices key", R"({"inputs":[]})" },
        { "devices not a list", R"({"devices":{}})" },
        { "a device that is no object", R"({"devices":[3]})" },
        { "no id", R"({"devices":[{"inputChannelCount":1,"transportType":"usb","isDefaultInput":true,"isDefaultOutput":false}]})" },
        { "a negative id", R"({"devices":[{"id":-1,"inputChannelCount":1,"transportType":"usb","isDefaultInput":true,"isDefaultOutput":false}]})" },
        { "a fractional id", R"({"devices":[{"id":1.5,"inputChannelCount":1,"transportType":"usb","isDefaultInput":true,"isDefaultOutput":false}]})" },
        { "an id over 32 bits", R"({"devices":[{"id":4294967296,"inputChannelCount":1,"transportType":"usb","isDefaultInput":true,"isDefaultOutput":false}]})" },
        { "an id as text", R"({"devices":[{"id":"3","inputChannelCount":1,"transportType":"usb","isDefaultInput":true,"isDefaultOutput":false}]})" },
        { "no channel count", R"({"devices":[{"id":3,"transportType":"usb","isDefaultInput":true,"isDefaultOutput":false}]})" },
        { "a negative channel count", R"({"devices":[{"id":3,"inputChannelCount":-2,"transportType":"usb","isDefaultInput":true,"isDefaultOutput":false}]})" },
        { "an unknown transport", R"({"devices":[{"id":3,"inputChannelCount":1,"transportType":"carrier pigeon","isDefaultInput":true,"isDefaultOutput":false}]})" },
        { "no default input flag", R"({"devices":[{"id":3,"inputChannelCount":1,"transportType":"usb","isDefaultOutput":false}]})" },
        { "a default flag as a number", R"({"devices":[{"id":3,"inputChannelCount":1,"transportType":"usb","isDefaultInput":1,"isDefaultOutput":false}]})" },
        { "a name that is no text", QByteArray(R"({"devices":[)") + device + R"(,"name":7}]})" },
        { "a uid that is null", QByteArray(R"({"devices":[)") + device + R"(,"uid":null}]})" },
        { "a fractional sample rate", QByteArray(R"({"devices":[)") + device + R"(,"sampleRateHz":44100.5}]})" },
        { "an alive flag as text", QByteArray(R"({"devices":[)") + device + R"(,"isAlive":"yes"}]})" },
        { "one good device and one bad", QByteArray(R"({"devices":[)") + device + R"(},{"id":4}]})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InputDeviceListReply::decode(c.bytes), std::nullopt);
    }
    // The fixture's device itself is a whole answer: the cases fail for their one fault.
    const std::optional<InputDeviceListReply> whole = InputDeviceListReply::decode(QByteArray(R"({"devices":[)") + device + "}]}");
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->devices.size(), 1u);
    EXPECT_EQ(whole->devices.front().id, 3u);
    EXPECT_EQ(whole->devices.front().transportType, AudioInputTransportType::usb);
    EXPECT_TRUE(whole->devices.front().isDefaultInput);
}
