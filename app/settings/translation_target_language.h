#pragma once

#include "app/storage/raw_value_enum.h"

namespace venkal {

// The language a translation is written in; more languages than the interface has.
// Stored as the case name.
enum class TranslationTargetLanguage {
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
    swissGerman,
};

template <> struct RawValueTable<TranslationTargetLanguage> {
    static constexpr std::array<const char*, 15> names { "english", "spanish", "german", "french", "portuguese",
        "italian", "dutch", "polish", "turkish", "russian", "swedish", "chinese", "japanese", "korean", "swissGerman" };
};

} // namespace venkal
