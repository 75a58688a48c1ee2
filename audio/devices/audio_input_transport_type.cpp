#include "audio/devices/audio_input_transport_type.h"

#include <array>

namespace venkal::AudioInputTransport {

namespace {
constexpr std::array kNames { "unknown", "builtIn", "aggregate", "autoAggregate", "virtual", "pci", "usb",
    "fireWire", "bluetooth", "bluetoothLE", "hdmi", "displayPort", "airPlay", "avb", "thunderbolt",
    "continuityCaptureWired", "continuityCaptureWireless", "other" };
}

QString rawValue(AudioInputTransportType type)
{
    return QString::fromLatin1(kNames[static_cast<size_t>(type)]);
}

std::optional<AudioInputTransportType> fromRawValue(const QString& raw)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (raw == QLatin1String(kNames[i]))
            return static_cast<AudioInputTransportType>(i);
    }
    return std::nullopt;
}

AudioInputTransportType fromSourceProperties(const SourceProperties& p)
{
    const QString bus = p.bus.toLower();
    if (p.api == QLatin1String("bluez") || bus == QLatin1String("bluetooth"))
        return AudioInputTransportType::bluetooth;
    if (bus == QLatin1String("usb"))
        return AudioInputTransportType::usb;
    if (bus == QLatin1String("firewire") || bus == QLatin1String("ieee1394"))
        return AudioInputTransportType::fireWire;
    if (bus == QLatin1String("thunderbolt"))
        return AudioInputTransportType::thunderbolt;
    // A laptop's own microphone sits on the internal sound card and says so in its form factor.
    if (p.formFactor == QLatin1String("internal"))
        return AudioInputTransportType::builtIn;
    if (bus == QLatin1String("pci"))
        return AudioInputTransportType::pci;
    if (!bus.isEmpty())
        return AudioInputTransportType::other;
    // Sources that the server makes up (null, pipe, remap, loopback, filters, network tunnels)
    // carry no bus.
    if (p.deviceClass == QLatin1String("abstract") || p.deviceClass == QLatin1String("filter")
        || p.deviceClass == QLatin1String("virtual") || p.driver.contains(QLatin1String("null"))
        || p.driver.contains(QLatin1String("pipe")) || p.driver.contains(QLatin1String("remap"))
        || p.driver.contains(QLatin1String("tunnel")) || p.driver.contains(QLatin1String("loopback")))
        return AudioInputTransportType::virtual_;
    return AudioInputTransportType::unknown;
}

}  // namespace venkal::AudioInputTransport
