#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonObject>

namespace venkal {

// The Discover page's part of the workspace (added official items, cached catalog, notices).
// Kept as the stored object until the Discover feature gives it fields; the workspace only
// carries it and compares it.
struct DiscoverState {
    QJsonObject stored;

    static DiscoverState empty() { return {}; }

    static JsonResult<DiscoverState> decode(const QJsonValue& value, const QString& path)
    {
        auto object = json::readObject(value, path);
        if (!object)
            return Unexpected { object.error() };
        return DiscoverState { *object };
    }
    QJsonObject toJson() const { return stored; }

    bool operator==(const DiscoverState&) const = default;
};

} // namespace venkal
