#pragma once

#include "audio/audio_device_system.h"
#include "platform/access/permission_probe.h"

#include <memory>

namespace venkal {

// The microphone "permission" of this desktop: the sound server lists at least one input
// device. The sound server is asked on a worker thread; an unreachable server lists none.
class InputDevicePermissionProbe final : public PermissionProbe {
public:
    // Without a device system, the process-wide live one at the time of each question.
    explicit InputDevicePermissionProbe(std::shared_ptr<AudioDeviceSystem> devices = nullptr);

    QCoro::Task<bool> isGranted() override;

private:
    std::shared_ptr<AudioDeviceSystem> m_devices;
};

} // namespace venkal
