#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

// What happened to the system default input device when a recording asked for a device.
struct AudioInputDeviceSwitchResult {
    enum class Status { notRequested, alreadyDefault, switched, switchFailed };

    Status status = Status::notRequested;
    std::optional<QString> originalUID;
    std::optional<QString> forcedUID;
    std::optional<std::int32_t> errorCode;

    bool operator==(const AudioInputDeviceSwitchResult&) const = default;

    static QString rawValue(Status status);
    // None for anything but an exact raw value.
    static std::optional<Status> statusFromRawValue(const QString& raw);
};

}  // namespace venkal
