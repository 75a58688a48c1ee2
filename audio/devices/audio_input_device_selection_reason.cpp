#include "audio/devices/audio_input_device_selection_reason.h"

#include <array>

namespace venkal::AudioInputDeviceSelectionReasons {

namespace {

using Reason = AudioInputDeviceSelectionReason;

constexpr std::array<std::pair<Reason, const char*>, 5> kNames {{
    {Reason::noUsableInputDevice, "noUsableInputDevice"},
    {Reason::systemDefault, "systemDefault"},
    {Reason::defaultUnavailableBestAvailable, "defaultUnavailableBestAvailable"},
    {Reason::externalOverBuiltIn, "externalOverBuiltIn"},
    {Reason::defaultHadBadHistory, "defaultHadBadHistory"},
}};

}  // namespace

QString rawValue(AudioInputDeviceSelectionReason reason)
{
    for (const auto& [value, name] : kNames) {
        if (value == reason)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<AudioInputDeviceSelectionReason> fromRawValue(const QString& raw)
{
    for (const auto& [value, name] : kNames) {
        if (raw == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

}  // namespace venkal::AudioInputDeviceSelectionReasons
