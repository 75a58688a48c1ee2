#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

// What happened when a recording gave the system default input device back.
struct AudioInputDeviceRestoreResult {
    enum class Status { notNeeded, restored, skippedCurrentDefaultChanged, originalDeviceMissing, restoreFailed };

    Status status = Status::notNeeded;
    std::optional<QString> originalUID;
    std::optional<QString> forcedUID;
    std::optional<std::int32_t> errorCode;

    bool operator==(const AudioInputDeviceRestoreResult&) const = default;

    static QString rawValue(Status status);
    // None for anything but an exact raw value.
    static std::optional<Status> statusFromRawValue(const QString& raw);
};

}  // namespace venkal
