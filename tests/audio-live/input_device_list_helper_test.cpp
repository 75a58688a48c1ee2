#include "audio/device-listing/input_device_list_reply.h"
#include "audio/devices/input_device_permission_probe.h"
#include "audio/devices/pulse_audio_device_system.h"
#include "audio/capture/pulse_connection.h"
#include "tests/audio/capture_fakes.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/services/private_pulse_server.h"
#include "tests/support/services/shell_script_program.h"
#include "tests/support/runner/test_wait.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace venkal;
using namespace venkal::testing;

namespace {

QString builtDeviceListHelper()
{
    return buildTreePath(QStringLiteral(VENKAL_INPUT_DEVICES_HELPER));
}

// The devices the process lists in-process: one microphone. A probe that fell back on them
// instead of the helper's answer would say granted.
std::shared_ptr<FakeAudioDeviceSystem> oneMicrophoneInProcess()
{
    auto devices = std::make_shared<FakeAudioDeviceSystem>();
    AudioInputDeviceInfo microphone;
    microphone.id = 1;
    microphone.uid = QStringLiteral("alsa_input.usb-mic");
    microphone.inputChannelCount = 1;
    devices->devices = { microphone };
    return devices;
}

}  // namespace

// The start's check asks the helper while the sound server's client is not in the process: it
// answers what the in-process list answers, leaves the client out, and once the client is in
// (here the list made in-process; in the program, the first recording) the checks list here.
TEST(InputDeviceListHelper, TheStartsCheckAsksTheHelperAndLeavesTheSoundClientOutOfTheProcess)
{
    PrivatePulseServer server;
    const QString problem = server.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << "SKIPPED LOUDLY: the private PulseAudio server could not start: " << problem.toStdString();
    ASSERT_FALSE(PulseConnection::clientLibraryIsLoaded()) << "this test has a process of its own";

    auto devices = std::make_shared<PulseAudioDeviceSystem>();
    InputDevicePermissionProbe probe(devices, builtDeviceListHelper());
    EXPECT_TRUE(resultOf(probe.isGranted()));
    EXPECT_TRUE(resultOf(probe.isGranted()));
    EXPECT_FALSE(PulseConnection::clientLibraryIsLoaded());

    const std::optional<std::vector<AudioInputDeviceInfo>> helperList
        = InputDevicePermissionProbe::listThroughHelper(builtDeviceListHelper());
    ASSERT_TRUE(helperList) << "the helper gave no answer";
    EXPECT_FALSE(PulseConnection::clientLibraryIsLoaded());
    const std::vector<AudioInputDeviceInfo> inProcess = devices->allInputDevices();
    EXPECT_TRUE(PulseConnection::clientLibraryIsLoaded());
    ASSERT_EQ(inProcess.size(), 1u) << "the null sink's monitor is no microphone";
    EXPECT_EQ(inProcess.front().uid, QStringLiteral("testmic"));
    EXPECT_TRUE(inProcess.front().isDefaultInput);
    EXPECT_EQ(*helperList, inProcess) << "the helper's snapshot differs from the program's own";

    // With the client in the process the helper is not asked: one that fails changes nothing.
    InputDevicePermissionProbe afterTheFirstRecording(devices, QStringLiteral("/nonexistent/VenkalInputDevices"));
    EXPECT_TRUE(resultOf(afterTheFirstRecording.isGranted()));
}

// A helper that cannot answer grants nothing, whatever the process itself would list.
TEST(InputDeviceListHelper, AHelperThatGivesNoWholeListGrantsNothing)
{
    ASSERT_FALSE(PulseConnection::clientLibraryIsLoaded()) << "this test has a process of its own";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray oneMicrophone = R"(printf '{"devices":[{"id":2,"inputChannelCount":1,"transportType":"usb","isDefaultInput":true,"isDefaultOutput":false}]}')";
    const struct {
        const char* name;
        QString helper;
        bool granted;
    } cases[] = {
        { "a list of one microphone", writeShellScriptProgram(folder, QStringLiteral("one"), oneMicrophone), true },
        { "an empty list", writeShellScriptProgram(folder, QStringLiteral("empty"), R"(printf '{"devices":[]}')"), false },
        { "a list, then a failed exit", writeShellScriptProgram(folder, QStringLiteral("failed"), oneMicrophone + "; exit 2"), false },
        { "no list", writeShellScriptProgram(folder, QStringLiteral("garbage"), "printf 'microphone: yes'"), false },
        { "a list that is cut off", writeShellScriptProgram(folder, QStringLiteral("cut"), R"(printf '{"devices":[{"id":2')"), false },
        { "a list, then no exit (it waits to be ended)", writeShellScriptProgram(folder, QStringLiteral("stays"), oneMicrophone + "; exec tail -f /dev/null"), false },
        { "no helper", folder.filePath(QStringLiteral("missing")), false },
    };
    const auto inProcess = oneMicrophoneInProcess();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputDevicePermissionProbe probe(inProcess, c.helper, 1.0);
        EXPECT_EQ(resultOf(probe.isGranted()), c.granted);
    }

    // The built helper with no sound server to ask.
    const QByteArray serverBefore = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(folder.filePath(QStringLiteral("no-server-here"))));
    InputDevicePermissionProbe unreachable(inProcess, builtDeviceListHelper());
    EXPECT_FALSE(resultOf(unreachable.isGranted()));
    EXPECT_EQ(InputDevicePermissionProbe::listThroughHelper(builtDeviceListHelper()), std::nullopt);
    if (serverBefore.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", serverBefore);
    EXPECT_FALSE(PulseConnection::clientLibraryIsLoaded());
}
