#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// The tabs of the History list, in the order they are offered.
enum class HomeHistoryCategory {
    all,
    dictation,
    actions,
    intent,
    translation,
    other,
};

template <> struct RawValueTable<HomeHistoryCategory> {
    static constexpr std::array<const char*, 6> names { "all", "dictation", "actions", "intent", "translation",
        "other" };
};

// The sub-tabs of the translation tab.
enum class HomeHistoryTranslationSubcategory {
    all,
    learningCards,
};

template <> struct RawValueTable<HomeHistoryTranslationSubcategory> {
    static constexpr std::array<const char*, 2> names { "all", "learningCards" };
};

}  // namespace venkal
