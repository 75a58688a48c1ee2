#pragma once

#include "app/storage/raw_value_enum.h"

#include <QString>

#include <optional>

namespace venkal {

// Where the backend copy of a custom assistant stands. The case names are also the stored
// texts and the analytics values.
enum class ExpressionAgentRemoteSyncState {
    localOnly,
    synced,
    pendingCreate,
    pendingUpdate,
    failedCreate,
    failedUpdate,
};

template <> struct RawValueTable<ExpressionAgentRemoteSyncState> {
    static constexpr std::array<const char*, 6> names { "localOnly", "synced", "pendingCreate", "pendingUpdate",
        "failedCreate", "failedUpdate" };
};

} // namespace venkal
