#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// How long an assistant's or an action's output should be.
enum class ExpressionOutputLength { concise, balanced, detailed };

template <> struct RawValueTable<ExpressionOutputLength> {
    static constexpr std::array<const char*, 3> names { "concise", "balanced", "detailed" };
};

} // namespace venkal
