#pragma once

#include <QString>

#include <optional>

namespace venkal {

// Why a recording uses the device it uses. The case name is what the device history stores
// as the last selection and what the recording's analytics report.
enum class AudioInputDeviceSelectionReason {
    noUsableInputDevice,
    systemDefault,
    defaultUnavailableBestAvailable,
    externalOverBuiltIn,
    defaultHadBadHistory,
};

namespace AudioInputDeviceSelectionReasons {

QString rawValue(AudioInputDeviceSelectionReason reason);
std::optional<AudioInputDeviceSelectionReason> fromRawValue(const QString& raw);

}  // namespace AudioInputDeviceSelectionReasons

}  // namespace venkal
