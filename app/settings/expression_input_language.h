#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// The language the user speaks in: detected, or one fixed language. The stored form is the
// case name.
enum class ExpressionInputLanguage {
    automatic,
    english,
    spanish,
    german,
    french,
    portuguese,
    italian,
    dutch,
    polish,
    turkish,
    russian,
    swedish,
    chinese,
    japanese,
    korean,
};

template <> struct RawValueTable<ExpressionInputLanguage> {
    static constexpr std::array<const char*, 15> names { "automatic", "english", "spanish", "german", "french",
        "portuguese", "italian", "dutch", "polish", "turkish", "russian", "swedish", "chinese", "japanese", "korean" };
};

} // namespace venkal
