#pragma once

#include "audio/devices/audio_input_transport_type.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

// One input device as the sound server lists it. `id` is the server's index of the source
// (valid for the life of the server), `uid` its persistent name.
struct AudioInputDeviceInfo {
    std::uint32_t id = 0;
    std::optional<QString> uid;
    std::optional<QString> name;
    std::optional<int> sampleRateHz;
    int inputChannelCount = 0;
    AudioInputTransportType transportType = AudioInputTransportType::unknown;
    bool isDefaultInput = false;
    bool isDefaultOutput = false;
    std::optional<bool> isAlive;
    std::optional<bool> isHidden;
    // What kind of device it is ("internal", "webcam", "headset", "microphone", ...), when the
    // server knows.
    std::optional<QString> formFactor;

    bool operator==(const AudioInputDeviceInfo&) const = default;

    // The name when it holds anything but white space, else "Input Device <id>".
    QString displayName() const;
    bool isBluetooth() const;
    bool isVirtualOrAggregate() const;
    // The trimmed UID, or none when it is missing or blank.
    std::optional<QString> historyKey() const;
};

}  // namespace venkal
