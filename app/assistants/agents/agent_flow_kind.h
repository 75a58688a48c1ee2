#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// The kind of flow an assistant run had: writing input, or a workflow.
enum class AgentFlowKind { input, workflow };

template <> struct RawValueTable<AgentFlowKind> {
    static constexpr std::array<const char*, 2> names { "input", "workflow" };
};

} // namespace venkal
