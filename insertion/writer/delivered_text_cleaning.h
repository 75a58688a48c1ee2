#pragma once

#include <QString>

#include <optional>

namespace venkal {

// What typing into a terminal may send. Every road first cleans a text as a store does
// (PlainStoredText::cleaned: no control character but the line break and the tab); typed into a
// terminal, even those two are keys. Pure; any thread.
namespace DeliveredTextCleaning {

// Whether the text holds a line break (a typed one is Return: the shell runs the line).
bool holdsLineBreak(const QString& text);

// The cleaned text with each tab a space: a typed tab is the Tab key, which the shell takes for
// completion, so a tab goes as text (inside a paste) or as the space it stands for, never
// dropped (which joined the words on each side). The line breaks stay: the caller decides
// whether they may be typed.
QString forTypingIntoTerminal(const QString& text);

// Whether the accessibility role is a text field of one line (an entry): a typed line break is
// Return there (its form submits) and a typed tab moves to the next field.
bool isSingleLineField(const std::optional<QString>& role);

// The text as a field of that role can hold it, whichever road writes it (typed, pasted or set
// through accessibility): into a field of one line, line breaks and tabs as spaces; elsewhere
// the text as it is.
QString forField(const std::optional<QString>& role, const QString& text);

} // namespace DeliveredTextCleaning

} // namespace venkal
