#include "audio/devices/input_device_permission_probe.h"

#include "audio/capture/pulse_connection.h"
#include "platform/system/tasks/helper_process.h"
#include "platform/system/tasks/program_pool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace venkal {

InputDevicePermissionProbe::InputDevicePermissionProbe(
    std::shared_ptr<AudioDeviceSystem> devices, std::optional<QString> listHelper, double listHelperTimeoutSeconds)
    : m_devices(std::move(devices))
    , m_listHelper(std::move(listHelper))
    , m_listHelperTimeoutSeconds(listHelperTimeoutSeconds)
{ }

std::optional<std::vector<AudioInputDeviceInfo>> InputDevicePermissionProbe::listThroughHelper(
    const QString& executablePath, double timeoutSeconds)
{
    const std::optional<InputDeviceListReply> reply = HelperProcess::read<InputDeviceListReply>(
        {QLatin1String(InputDeviceListReply::listArgument)}, executablePath, timeoutSeconds, InputDeviceListReply::replyByteLimit);
    if (!reply)
        return std::nullopt;
    return reply->devices;
}

QCoro::Task<bool> InputDevicePermissionProbe::isGranted()
{
    if (m_listHelper && !PulseConnection::clientLibraryIsLoaded()) {
        QFuture<bool> listed = QtConcurrent::run(programPool(), [helper = *m_listHelper, timeout = m_listHelperTimeoutSeconds] {
            const auto devices = listThroughHelper(helper, timeout);
            return devices && !devices->empty();
        });
        const bool hasInput = co_await listed;
        co_return hasInput;
    }
    std::shared_ptr<AudioDeviceSystem> devices = m_devices ? m_devices : AudioDeviceSystem::live();
    if (!devices)
        co_return false;
    // The device list is a blocking round trip to the sound server: never on the GUI thread.
    QFuture<bool> listed = QtConcurrent::run(programPool(), [devices] { return !devices->allInputDevices().empty(); });
    const bool hasInput = co_await listed;
    co_return hasInput;
}

} // namespace venkal
