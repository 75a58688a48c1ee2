#pragma once

#include "audio/devices/audio_input_device_info.h"

#include <optional>
#include <vector>

namespace venkal {

// The machine's input devices and lid as the live device system reports them. Every call
// reads anew and takes a few milliseconds: call it off the GUI thread.
namespace AudioInputDeviceDiagnostics {

std::vector<AudioInputDeviceInfo> allInputDevices();
std::optional<AudioInputDeviceInfo> currentDefaultInputDevice();
// The first listed device whose UID equals the given one (trimmed); none for a blank UID.
std::optional<AudioInputDeviceInfo> inputDevice(const QString& uid);
bool isClamshellClosed();

// The same lookup over a list already read.
std::optional<AudioInputDeviceInfo> inputDevice(const std::vector<AudioInputDeviceInfo>& devices, const QString& uid);

}  // namespace AudioInputDeviceDiagnostics

}  // namespace venkal
