#pragma once

#include <QString>

namespace venkal {

// The one cleaning of a text before any road writes it (a direct write, a paste, typing). A
// text from the server or a snippet may hold control characters; typed, each is a key (U+0003
// is Ctrl+C in a terminal, ESC starts an escape sequence, U+0008 is BackSpace) and pasted it
// is a raw byte in the field. Pure; any thread.
namespace DeliveredTextCleaning {

// The text without control characters (C0, DEL and C1), but for the line break and the tab:
// CR LF and a lone CR become one line break.
QString withoutControlCharacters(const QString& text);

// Whether the text holds a line break once cleaned.
bool holdsLineBreak(const QString& text);

// What typing into a terminal may send of a cleaned text: a typed tab is the Tab key, which
// the shell takes for completion, so a tab goes as text (inside a paste) or not at all. The
// line breaks stay: the caller decides whether they may be typed.
QString forTypingIntoTerminal(const QString& text);

} // namespace DeliveredTextCleaning

} // namespace venkal
