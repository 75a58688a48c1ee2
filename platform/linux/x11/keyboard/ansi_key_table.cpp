#include "platform/linux/x11/keyboard/ansi_key_table.h"

#include <iterator>

namespace venkal::ansi_key_table {

namespace {

struct AnsiKeyEntry {
    quint32 ansiKeyCode;
    quint32 keysym;
    quint32 evdevPosition; // X keycode on an evdev keyboard
};

// Keysym values are the X protocol's (keysymdef); positions are evdev codes + 8.
constexpr AnsiKeyEntry kAnsiKeys[] = {
    { 0, 'a', 38 }, { 1, 's', 39 }, { 2, 'd', 40 }, { 3, 'f', 41 }, { 4, 'h', 43 }, { 5, 'g', 42 },
    { 6, 'z', 52 }, { 7, 'x', 53 }, { 8, 'c', 54 }, { 9, 'v', 55 }, { 10, 0xa7, 94 } /* section, ISO */,
    { 11, 'b', 56 }, { 12, 'q', 24 }, { 13, 'w', 25 }, { 14, 'e', 26 }, { 15, 'r', 27 }, { 16, 'y', 29 },
    { 17, 't', 28 }, { 18, '1', 10 }, { 19, '2', 11 }, { 20, '3', 12 }, { 21, '4', 13 }, { 22, '6', 15 },
    { 23, '5', 14 }, { 24, '=', 21 }, { 25, '9', 18 }, { 26, '7', 16 }, { 27, '-', 20 }, { 28, '8', 17 },
    { 29, '0', 19 }, { 30, ']', 35 }, { 31, 'o', 32 }, { 32, 'u', 30 }, { 33, '[', 34 }, { 34, 'i', 31 },
    { 35, 'p', 33 }, { 36, 0xff0d, 36 } /* Return */, { 37, 'l', 46 }, { 38, 'j', 44 }, { 39, '\'', 48 },
    { 40, 'k', 45 }, { 41, ';', 47 }, { 42, '\\', 51 }, { 43, ',', 59 }, { 44, '/', 61 }, { 45, 'n', 57 },
    { 46, 'm', 58 }, { 47, '.', 60 }, { 48, 0xff09, 23 } /* Tab */, { 49, ' ', 65 }, { 50, '`', 49 },
    { 51, 0xff08, 22 } /* BackSpace */, { 53, 0xff1b, 9 } /* Escape */,
    // The system's Command is the desktop's Control, its Control the Super key, Option Alt.
    { 54, 0xffe4, 105 } /* Control_R */, { 55, 0xffe3, 37 } /* Control_L */, { 56, 0xffe1, 50 } /* Shift_L */,
    { 57, 0xffe5, 66 } /* Caps_Lock */, { 58, 0xffe9, 64 } /* Alt_L */, { 59, 0xffeb, 133 } /* Super_L */,
    { 60, 0xffe2, 62 } /* Shift_R */, { 61, 0xffea, 108 } /* Alt_R */, { 62, 0xffec, 134 } /* Super_R */,
    { 64, 0xffce, 195 } /* F17 */, { 65, 0xffae, 91 } /* KP_Decimal */, { 67, 0xffaa, 63 } /* KP_Multiply */,
    { 69, 0xffab, 86 } /* KP_Add */,
    { 75, 0xffaf, 106 } /* KP_Divide */, { 76, 0xff8d, 104 } /* KP_Enter */, { 78, 0xffad, 82 } /* KP_Subtract */,
    { 79, 0xffcf, 196 } /* F18 */, { 80, 0xffd0, 197 } /* F19 */, { 81, 0xffbd, 125 } /* KP_Equal */,
    { 82, 0xffb0, 90 }, { 83, 0xffb1, 87 }, { 84, 0xffb2, 88 }, { 85, 0xffb3, 89 }, { 86, 0xffb4, 83 },
    { 87, 0xffb5, 84 }, { 88, 0xffb6, 85 }, { 89, 0xffb7, 79 }, { 90, 0xffd1, 198 } /* F20 */,
    { 91, 0xffb8, 80 }, { 92, 0xffb9, 81 } /* KP_0 to KP_9 */,
    { 96, 0xffc2, 71 } /* F5 */, { 97, 0xffc3, 72 } /* F6 */, { 98, 0xffc4, 73 } /* F7 */,
    { 99, 0xffc0, 69 } /* F3 */, { 100, 0xffc5, 74 } /* F8 */, { 101, 0xffc6, 75 } /* F9 */,
    { 103, 0xffc8, 95 } /* F11 */, { 105, 0xffca, 191 } /* F13 */, { 106, 0xffcd, 194 } /* F16 */,
    { 107, 0xffcb, 192 } /* F14 */, { 109, 0xffc7, 76 } /* F10 */, { 111, 0xffc9, 96 } /* F12 */,
    { 113, 0xffcc, 193 } /* F15 */, { 114, 0xff63, 118 } /* Help: Insert */, { 115, 0xff50, 110 } /* Home */,
    { 116, 0xff55, 112 } /* Prior */, { 117, 0xffff, 119 } /* Delete */, { 118, 0xffc1, 70 } /* F4 */,
    { 119, 0xff57, 115 } /* End */, { 120, 0xffbf, 68 } /* F2 */, { 121, 0xff56, 117 } /* Next */,
    { 122, 0xffbe, 67 } /* F1 */, { 123, 0xff51, 113 } /* Left */, { 124, 0xff53, 114 } /* Right */,
    { 125, 0xff54, 116 } /* Down */, { 126, 0xff52, 111 } /* Up */,
    // The keypad's Clear, fn and the keys of JIS keyboards have no stable keysym on X11.
};

const AnsiKeyEntry* entryForKeyCode(quint32 code)
{
    for (const AnsiKeyEntry& entry : kAnsiKeys) {
        if (entry.ansiKeyCode == code)
            return &entry;
    }
    return nullptr;
}

} // namespace

std::optional<quint32> keysymForKeyCode(quint32 ansiKeyCode)
{
    if (const AnsiKeyEntry* entry = entryForKeyCode(ansiKeyCode))
        return entry->keysym;
    return std::nullopt;
}

std::optional<quint32> keyCodeForKeysym(quint32 keysym)
{
    // Latin capitals name the same key as their lower case.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const AnsiKeyEntry& entry : kAnsiKeys) {
        if (entry.keysym == keysym)
            return entry.ansiKeyCode;
    }
    return std::nullopt;
}

std::optional<quint32> positionKeycode(quint32 ansiKeyCode)
{
    if (const AnsiKeyEntry* entry = entryForKeyCode(ansiKeyCode))
        return entry->evdevPosition;
    return std::nullopt;
}

int entryCount()
{
    return int(std::size(kAnsiKeys));
}

quint32 keyCodeAt(int index)
{
    return index >= 0 && index < entryCount() ? kAnsiKeys[index].ansiKeyCode : 0;
}

} // namespace venkal::ansi_key_table
