#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// What a content action does with its source; stored and logged as the case name.
enum class ContentActionKind { translate, summarize, explain, rewrite, customText, createInApp, castWorkflow, official };

template <> struct RawValueTable<ContentActionKind> {
    static constexpr std::array<const char*, 8> names { "translate", "summarize", "explain", "rewrite", "customText",
        "createInApp", "castWorkflow", "official" };
};

} // namespace venkal
