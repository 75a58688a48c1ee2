#pragma once

#include <QtGlobal>

#include <optional>

namespace venkal::ansi_key_table {

// Stored shortcuts name keys by their position on a US ANSI keyboard, in the numbering the
// stored documents have always used (0 is A, 8 is C, 40 is K, 53 is Escape). On X11 a key is
// found by what it types: the position names a keysym, and the keyboard map says which key
// gives that keysym in the user's layout. One table serves both directions.

// The keysym the position types on a US layout; none for a code the table does not know.
std::optional<quint32> keysymForKeyCode(quint32 ansiKeyCode);
// The position whose keysym this is; also accepts the upper-case keysym of a letter.
std::optional<quint32> keyCodeForKeysym(quint32 keysym);
// The X keycode of the position on a standard evdev keyboard: the last resort when no group
// of the user's layout types the keysym.
std::optional<quint32> positionKeycode(quint32 ansiKeyCode);

// Every position the table knows, for tests and tools.
int entryCount();
quint32 keyCodeAt(int index);

} // namespace venkal::ansi_key_table
