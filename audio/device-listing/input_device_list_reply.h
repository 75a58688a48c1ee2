#pragma once

#include "audio/devices/audio_input_device_info.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace venkal {

// The device-list helper's answer: the input devices as the program's own list gives them,
// written by the helper on its standard output and read back by the program. What both sides
// agree on (the helper's file name, its flag, the limits) is here too.
struct InputDeviceListReply {
    std::vector<AudioInputDeviceInfo> devices;

    // The helper's file name, beside the program's executable.
    static constexpr char executableName[] = "VenkalInputDevices";
    // The flag of the one question the helper answers.
    static constexpr char listArgument[] = "--venkal-list-input-devices";
    // The longest the program waits for the answer: the helper's connection and the server's
    // two answers each have 3 s, and a server that is there answers in milliseconds.
    static constexpr double timeoutSeconds = 5.0;
    static constexpr std::int64_t replyByteLimit = 1 << 20;

    // The helper's exit statuses besides 0 (the list was written).
    static constexpr int exitWriteFailed = 1;
    static constexpr int exitServerUnreachable = 2;
    static constexpr int exitUsage = 64;

    QByteArray encoded() const;
    // A strict reading: none unless every device has its id, channel count, transport and
    // default flags, and every field has its own type.
    static std::optional<InputDeviceListReply> decode(const QByteArray& bytes);

    friend bool operator==(const InputDeviceListReply&, const InputDeviceListReply&) = default;
};

}  // namespace venkal
