#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"

#include <QHashFunctions>
#include <QJsonValue>

namespace venkal {

// How a recording's result is delivered, chosen at its start. Records that embed it store
// the raw value ("internal_editor", "unified_result_time", "manual_copy_only").
enum class VoiceWritebackDeliveryRoute { internalEditor, unifiedResultTime, manualCopyOnly };

template <> struct RawValueTable<VoiceWritebackDeliveryRoute> {
    static constexpr std::array<const char*, 3> names { "internal_editor", "unified_result_time", "manual_copy_only" };
};

inline QJsonValue encode(VoiceWritebackDeliveryRoute route)
{
    return rawValue(route);
}

inline JsonResult<VoiceWritebackDeliveryRoute> decodeVoiceWritebackDeliveryRoute(
    const QJsonValue& value, const QString& path = {})
{
    return json::readRawValue<VoiceWritebackDeliveryRoute>(value, path);
}

inline size_t qHash(VoiceWritebackDeliveryRoute route, size_t seed = 0)
{
    return qHash(rawValue(route), seed);
}

} // namespace venkal
