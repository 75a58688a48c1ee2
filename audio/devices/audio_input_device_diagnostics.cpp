#include "audio/devices/audio_input_device_diagnostics.h"

#include "audio/devices/audio_device_system.h"

namespace venkal::AudioInputDeviceDiagnostics {

std::vector<AudioInputDeviceInfo> allInputDevices()
{
    return AudioDeviceSystem::live()->allInputDevices();
}

std::optional<AudioInputDeviceInfo> currentDefaultInputDevice()
{
    return AudioDeviceSystem::live()->currentDefaultInputDevice();
}

std::optional<AudioInputDeviceInfo> inputDevice(const QString& uid)
{
    if (uid.trimmed().isEmpty())
        return std::nullopt;
    return inputDevice(allInputDevices(), uid);
}

bool isClamshellClosed()
{
    return AudioDeviceSystem::live()->isClamshellClosed();
}

std::optional<AudioInputDeviceInfo> inputDevice(const std::vector<AudioInputDeviceInfo>& devices, const QString& uid)
{
    const QString wanted = uid.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const auto& device : devices) {
        if (device.uid && *device.uid == wanted)
            return device;
    }
    return std::nullopt;
}

}  // namespace venkal::AudioInputDeviceDiagnostics
