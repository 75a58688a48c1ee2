#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// The layout a learning card was written in; stored and sent as its wire value.
enum class LearningCardFormat {
    legacyV1,
    compactV1,
    selectiveV2,
    contrastiveV3,
};

template <> struct RawValueTable<LearningCardFormat> {
    static constexpr std::array<const char*, 4> names { "legacy_v1", "compact_v1", "selective_v2", "contrastive_v3" };
};

// The selective and contrastive formats are read as a lesson with the source text beside it.
constexpr bool usesReadingLayout(LearningCardFormat format)
{
    return format == LearningCardFormat::selectiveV2 || format == LearningCardFormat::contrastiveV3;
}

}  // namespace venkal
