#pragma once

#include <QString>

#include <optional>

namespace venkal {

// How an input device is attached. Stored and logged as the case name.
enum class AudioInputTransportType {
    unknown,
    builtIn,
    aggregate,
    autoAggregate,
    virtual_,
    pci,
    usb,
    fireWire,
    bluetooth,
    bluetoothLE,
    hdmi,
    displayPort,
    airPlay,
    avb,
    thunderbolt,
    continuityCaptureWired,
    continuityCaptureWireless,
    other,
};

namespace AudioInputTransport {

QString rawValue(AudioInputTransportType type);
// None for a text that is not a case name.
std::optional<AudioInputTransportType> fromRawValue(const QString& raw);

// The sound server's description of a source: its "device.bus", "device.api",
// "device.form_factor" and "device.class" properties and the module that made it.
struct SourceProperties {
    QString bus;
    QString api;
    QString formFactor;
    QString deviceClass;
    QString driver;
};
AudioInputTransportType fromSourceProperties(const SourceProperties& properties);

}  // namespace AudioInputTransport

}  // namespace venkal
