#pragma once

#include <QString>

namespace venkal {

// Which writing system dominates a text: Latin letters, Chinese, Japanese or Korean script,
// both without either dominating, or neither (empty text, or no letter of either kind).
enum class PersonalDictionaryWritingSystemPreference { latin, eastAsian, mixed, undetermined };

// By the count of Latin letters (A-Z, a-z and U+00C0-U+024F) against East Asian scalars.
PersonalDictionaryWritingSystemPreference inferWritingSystemPreference(const QString& text);

} // namespace venkal
