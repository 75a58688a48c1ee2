#pragma once

#include "audio/devices/audio_input_device_info.h"

#include <optional>
#include <vector>

namespace venkal {

class PulseConnection;

// What the sound server lists of its inputs, over one open connection (the lock is taken
// here). Shared by the program's own device system and the device-list helper, so that both
// give the same snapshot.

// Input devices in the server's order; monitors of outputs are left out. Empty when the
// server does not answer.
std::vector<AudioInputDeviceInfo> listPulseInputDevices(const PulseConnection& connection);
// The server's default input; none when it names none or does not answer.
std::optional<AudioInputDeviceInfo> readPulseDefaultInputDevice(const PulseConnection& connection);

}  // namespace venkal
