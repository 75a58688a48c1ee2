#pragma once

#include "audio/devices/audio_input_device_info.h"
#include "audio/devices/audio_input_device_selection_reason.h"

#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

// The microphone chosen for one recording, why, and whether the recording must make it the
// system default input for its length.
struct AudioInputDeviceSelection {
    std::optional<AudioInputDeviceInfo> selectedDevice;
    // The device the enumeration marks as the default input, usable or not.
    std::optional<AudioInputDeviceInfo> currentDefaultDevice;
    AudioInputDeviceSelectionReason reason = AudioInputDeviceSelectionReason::noUsableInputDevice;
    // Every usable device's score, keyed by its trimmed UID or "device-<id>" without one.
    QMap<QString, int> qualityScoresByDeviceUID;
    bool shouldSwitchSystemDefault = false;

    bool operator==(const AudioInputDeviceSelection&) const = default;
};

}  // namespace venkal
