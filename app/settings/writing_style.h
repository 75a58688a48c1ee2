#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// How dictated text is rewritten. Stored as the case name.
enum class WritingStyle { concise, casual, business };

template <> struct RawValueTable<WritingStyle> {
    static constexpr std::array<const char*, 3> names { "concise", "casual", "business" };
};

} // namespace venkal
