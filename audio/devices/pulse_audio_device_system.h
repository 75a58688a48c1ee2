#pragma once

#include "audio/devices/audio_device_system.h"

#include <memory>
#include <mutex>

namespace venkal {

class PulseConnection;

// The devices of the PulseAudio server (or PipeWire's PulseAudio service). The calls share one
// connection while the server keeps it: opening one takes several milliseconds, and a
// recording start lists the devices twice. A connection the server dropped (a restart) is
// replaced by a new one at the next call. Calls are serialised.
class PulseAudioDeviceSystem final : public AudioDeviceSystem {
public:
    PulseAudioDeviceSystem();
    ~PulseAudioDeviceSystem() override;

    std::vector<AudioInputDeviceInfo> allInputDevices() override;
    std::optional<AudioInputDeviceInfo> currentDefaultInputDevice() override;
    std::int32_t setDefaultInputDevice(const AudioInputDeviceInfo& device) override;
    // From UPower on the system bus; false when it cannot be read.
    bool isClamshellClosed() override;
    std::unique_ptr<AudioInputEngine> makeInputEngine() override;

private:
    // Runs `work` on the shared connection (opened again when the server dropped it);
    // `unreachable` when the server cannot be reached.
    template <class Answer, class Work>
    Answer onSharedConnection(Answer unreachable, Work work);

    std::mutex m_lock;
    std::unique_ptr<PulseConnection> m_connection;
};

}  // namespace venkal
