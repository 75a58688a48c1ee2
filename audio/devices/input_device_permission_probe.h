#pragma once

#include "audio/devices/audio_device_system.h"
#include "audio/device-listing/input_device_list_reply.h"
#include "platform/access/permission_probe.h"

#include <QString>

#include <memory>
#include <optional>

namespace venkal {

// The microphone "permission" of this desktop: the sound server lists at least one input
// device. The sound server is asked on a worker thread; an unreachable server lists none.
//
// With a device-list helper, the question is asked by the helper for as long as the sound
// server's client is not loaded in this process: the start's checks would otherwise load it
// (and what it links, about 1.6 MiB) long before anything records. Once something loaded it
// (the first recording, the live preview), the devices are listed here again. A helper that
// is missing, fails or answers nothing readable lists none, as an unreachable server does.
class InputDevicePermissionProbe final : public PermissionProbe {
public:
    // Without a device system, the process-wide live one at the time of each question.
    explicit InputDevicePermissionProbe(std::shared_ptr<AudioDeviceSystem> devices = nullptr,
        std::optional<QString> listHelper = std::nullopt,
        double listHelperTimeoutSeconds = InputDeviceListReply::timeoutSeconds);

    QCoro::Task<bool> isGranted() override;

    // The input devices as the helper at `executablePath` lists them; none when it cannot be
    // run, fails, overstays `timeoutSeconds` or answers nothing readable. Blocks: never on the
    // GUI thread.
    static std::optional<std::vector<AudioInputDeviceInfo>> listThroughHelper(
        const QString& executablePath, double timeoutSeconds = InputDeviceListReply::timeoutSeconds);

private:
    std::shared_ptr<AudioDeviceSystem> m_devices;
    std::optional<QString> m_listHelper;
    double m_listHelperTimeoutSeconds;
};

} // namespace venkal
