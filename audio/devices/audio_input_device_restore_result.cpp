#include "audio/devices/audio_input_device_restore_result.h"

#include <array>

namespace venkal {

namespace {
constexpr std::array kNames { "notNeeded", "restored", "skippedCurrentDefaultChanged", "originalDeviceMissing",
    "restoreFailed" };
}

QString AudioInputDeviceRestoreResult::rawValue(Status status)
{
    return QString::fromLatin1(kNames[static_cast<size_t>(status)]);
}

std::optional<AudioInputDeviceRestoreResult::Status> AudioInputDeviceRestoreResult::statusFromRawValue(const QString& raw)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (raw == QLatin1String(kNames[i]))
            return static_cast<Status>(i);
    }
    return std::nullopt;
}

}  // namespace venkal
