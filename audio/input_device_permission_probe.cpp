#include "audio/input_device_permission_probe.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace venkal {

InputDevicePermissionProbe::InputDevicePermissionProbe(std::shared_ptr<AudioDeviceSystem> devices)
    : m_devices(std::move(devices))
{ }

QCoro::Task<bool> InputDevicePermissionProbe::isGranted()
{
    std::shared_ptr<AudioDeviceSystem> devices = m_devices ? m_devices : AudioDeviceSystem::live();
    if (!devices)
        co_return false;
    // The device list is a blocking round trip to the sound server: never on the GUI thread.
    QFuture<bool> listed = QtConcurrent::run([devices] { return !devices->allInputDevices().empty(); });
    const bool hasInput = co_await listed;
    co_return hasInput;
}

} // namespace venkal
