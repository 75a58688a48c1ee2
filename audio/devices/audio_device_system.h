#pragma once

#include "audio/devices/audio_input_device_info.h"
#include "audio/capture/audio_input_engine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace venkal {

// The machine's sound devices as the recorder needs them: the list of inputs, the default
// input and its setting, the lid, and an engine that records the default input. The Linux
// implementation talks to the PulseAudio server (or PipeWire's PulseAudio service); tests
// install a scripted one. Every call is synchronous and may take a few milliseconds: never
// call it on the GUI thread.
class AudioDeviceSystem {
public:
    virtual ~AudioDeviceSystem() = default;

    // Input devices in the server's order; sources that record no microphone (monitors of
    // outputs) are left out.
    virtual std::vector<AudioInputDeviceInfo> allInputDevices() = 0;
    virtual std::optional<AudioInputDeviceInfo> currentDefaultInputDevice() = 0;
    // Makes the device the default input. 0 when the server accepted it, else the server's
    // error status. Does not read the default back.
    virtual std::int32_t setDefaultInputDevice(const AudioInputDeviceInfo& device) = 0;
    virtual bool isClamshellClosed() = 0;
    // An engine over the default input device as it is now.
    virtual std::unique_ptr<AudioInputEngine> makeInputEngine() = 0;

    // The process-wide system (PulseAudio unless a test installed another).
    static std::shared_ptr<AudioDeviceSystem> live();
    static void setLiveForTesting(std::shared_ptr<AudioDeviceSystem> system);
};

}  // namespace venkal
