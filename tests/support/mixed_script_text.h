#pragma once

#include <QString>

namespace venkal::testing {

// A text of `count` characters (code points) of many scripts: Cyrillic, Japanese, Hebrew,
// Arabic, German, French, Greek, Korean, emoji, and a CJK character of its own every round,
// so that most of it is missing from a Latin layout and hundreds of its characters differ.
// Typing it remaps the spare keys again and again.
QString mixedScriptText(int count);

} // namespace venkal::testing
