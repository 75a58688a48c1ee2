#pragma once

namespace venkal {

// Which kinds of letters a text holds: Latin (any letter outside Han, Hiragana and Katakana,
// Hangul included), CJK, both, or neither.
enum class PersonalDictionaryWritingSystemPreference { latinOnly, cjkOnly, mixed, none };

} // namespace venkal
