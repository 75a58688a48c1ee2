#pragma once

namespace venkal {

// The layout a learning card was written in.
enum class LearningCardFormat {
    legacyV1,
    compactV1,
    selectiveV2,
    contrastiveV3,
};

}  // namespace venkal
