#include "tests/support/mixed_script_text.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace venkal::testing {

QString mixedScriptText(int count)
{
    static const char32_t* const pieces[] = {U"Привет, ", U"日本語の", U"שלום ", U"مرحبا ", U"Grüße ß ", U"café ", U"ελληνικά ",
        U"한국어 ", U"😀👍 "};
    std::u32string text;
    for (int round = 0; text.size() < std::size_t(count); ++round) {
        text += pieces[std::size_t(round) % std::size(pieces)];
        text += char32_t(0x4E00 + round * 7);
    }
    text.resize(std::size_t(std::max(count, 0)));
    return QString::fromStdU32String(text);
}

} // namespace venkal::testing
