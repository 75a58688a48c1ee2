#pragma once

#include "audio/audio_device_system.h"

namespace venkal {

// The devices of the PulseAudio server (or PipeWire's PulseAudio service). Each call opens
// its own short connection, so a restarted server is simply found again.
class PulseAudioDeviceSystem final : public AudioDeviceSystem {
public:
    std::vector<AudioInputDeviceInfo> allInputDevices() override;
    std::optional<AudioInputDeviceInfo> currentDefaultInputDevice() override;
    std::int32_t setDefaultInputDevice(const AudioInputDeviceInfo& device) override;
    // From UPower on the system bus; false when it cannot be read.
    bool isClamshellClosed() override;
    std::unique_ptr<AudioInputEngine> makeInputEngine() override;
};

}  // namespace venkal
