#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// The tone of a suggested reply. Stored as the case name. Its `business` is not the
// writing style's and is never converted into it.
enum class SmartReplyStyle { highEQ, humorous, business };

template <> struct RawValueTable<SmartReplyStyle> {
    static constexpr std::array<const char*, 3> names { "highEQ", "humorous", "business" };
};

} // namespace venkal
