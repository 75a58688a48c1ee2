#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// The measure of the Home page's usage trend. It has no title.
enum class TarvoTrendMetric { recording, characters, sessions };

template <> struct RawValueTable<TarvoTrendMetric> {
    static constexpr std::array<const char*, 3> names { "recording", "characters", "sessions" };
};

}  // namespace venkal
