#pragma once

#include "audio/devices/audio_input_device_switch_result.h"

#include <QDateTime>
#include <QString>

namespace venkal {

// What an accepted recording start hands back.
struct AudioRecordingStartResult {
    QString fileURL;  // absolute path of the new recording file
    QDateTime startedAt;
    AudioInputDeviceSwitchResult inputDeviceSwitch;

    bool operator==(const AudioRecordingStartResult&) const = default;
};

}  // namespace venkal
