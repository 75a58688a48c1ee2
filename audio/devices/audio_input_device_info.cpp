#include "audio/devices/audio_input_device_info.h"

namespace venkal {

QString AudioInputDeviceInfo::displayName() const
{
    if (name && !name->trimmed().isEmpty())
        return *name;
    return QStringLiteral("Input Device %1").arg(id);
}

bool AudioInputDeviceInfo::isBluetooth() const
{
    return transportType == AudioInputTransportType::bluetooth || transportType == AudioInputTransportType::bluetoothLE;
}

bool AudioInputDeviceInfo::isVirtualOrAggregate() const
{
    return transportType == AudioInputTransportType::aggregate
        || transportType == AudioInputTransportType::autoAggregate
        || transportType == AudioInputTransportType::virtual_;
}

std::optional<QString> AudioInputDeviceInfo::historyKey() const
{
    if (!uid)
        return std::nullopt;
    QString key = uid->trimmed();
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

}  // namespace venkal
