#pragma once

#include <QString>

#include <cstdint>
#include <QMap>

struct xkb_keymap;

// What keys give while Ctrl is held, read from an XKB keymap. Kept apart from the X connection
// so that any keymap (the server's, or one compiled from layout names) can be read.
namespace venkal::xkbcommand {

// A group "has Latin letters" when some key gives a lower-case ASCII letter on its first level.
bool groupHasLatinLetters(xkb_keymap* keymap, std::uint32_t group);

// The group whose Ctrl-modified output toolkits match their shortcuts against: the current
// group when it has Latin letters, else the first group that has, else the current group.
std::uint32_t commandGroup(xkb_keymap* keymap, std::uint32_t currentGroup);

// Every keycode of the keymap -> the text it gives in `group` with Ctrl held, without the
// control-character transformation (Ctrl+V gives "v", not U+0016). Keys that give no
// character are left out.
QMap<std::uint16_t, QString> commandModifiedCharacters(xkb_keymap* keymap, std::uint32_t group);

} // namespace venkal::xkbcommand
