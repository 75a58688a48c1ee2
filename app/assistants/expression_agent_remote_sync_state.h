#pragma once

#include "app/storage/raw_value_enum.h"

#include <QString>

#include <optional>

namespace venkal {

struct ExpressionAgent;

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

namespace expression_agent_fields {

// The assistant's stored "remoteSyncState"; `localOnly` when it is missing or unknown (a
// record that never reached the backend).
ExpressionAgentRemoteSyncState remoteSyncState(const ExpressionAgent& agent);
void setRemoteSyncState(ExpressionAgent& agent, ExpressionAgentRemoteSyncState state);
// The stored "instructions": what a custom assistant is asked to do; empty when missing.
QString instructions(const ExpressionAgent& agent);

} // namespace expression_agent_fields

} // namespace venkal
