#include "audio/devices/audio_input_device_switch_result.h"

#include <array>

namespace venkal {

namespace {
constexpr std::array kSwitchStatusNames { "notRequested", "alreadyDefault", "switched", "switchFailed" };
}

QString AudioInputDeviceSwitchResult::rawValue(Status status)
{
    return QString::fromLatin1(kSwitchStatusNames[static_cast<size_t>(status)]);
}

std::optional<AudioInputDeviceSwitchResult::Status> AudioInputDeviceSwitchResult::statusFromRawValue(const QString& raw)
{
    for (size_t i = 0; i < kSwitchStatusNames.size(); ++i) {
        if (raw == QLatin1String(kSwitchStatusNames[i]))
            return static_cast<Status>(i);
    }
    return std::nullopt;
}

}  // namespace venkal
