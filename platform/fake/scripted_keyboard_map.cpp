#include "platform/fake/scripted_keyboard_map.h"

namespace venkal {

ScriptedKeyboardMap::ScriptedKeyboardMap(QObject* parent) : KeyboardMap(parent)
{
    const char* rows[] = { "qwertyuiop", "asdfghjkl", "zxcvbnm" };
    const quint32 rowStarts[] = { 24, 38, 52 };
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; rows[row][i]; ++i)
            keysyms.insert(rowStarts[row] + quint32(i), quint32(rows[row][i]));
    }
    for (quint32 digit = 1; digit <= 9; ++digit)
        keysyms.insert(9 + digit, '0' + digit);
    keysyms.insert(19, '0');
    keysyms.insert(9, 0xff1b); // Escape
    keysyms.insert(23, 0xff09); // Tab
    keysyms.insert(65, ' ');
    keysyms.insert(50, 0xffe1); // Shift_L
    keysyms.insert(62, 0xffe2); // Shift_R
    keysyms.insert(37, 0xffe3); // Control_L
    keysyms.insert(105, 0xffe4); // Control_R
    keysyms.insert(64, 0xffe9); // Alt_L
    keysyms.insert(108, 0xfe03); // ISO_Level3_Shift (AltGr)
    keysyms.insert(133, 0xffeb); // Super_L
    keysyms.insert(134, 0xffec); // Super_R
    keysyms.insert(66, 0xffe5); // Caps_Lock
    keysyms.insert(77, 0xff7f); // Num_Lock

    masks.insert(Modifier::shift, 0x01);
    masks.insert(Modifier::capsLock, 0x02);
    masks.insert(Modifier::control, 0x04);
    masks.insert(Modifier::alt, 0x08);
    masks.insert(Modifier::numLock, 0x10);
    masks.insert(Modifier::super, 0x40);
}

std::optional<quint32> ScriptedKeyboardMap::keycodeForKeysym(quint32 keysym) const
{
    std::optional<quint32> lowest;
    for (auto it = keysyms.constBegin(); it != keysyms.constEnd(); ++it) {
        if (it.value() == keysym && (!lowest || it.key() < *lowest))
            lowest = it.key();
    }
    return lowest;
}

quint32 ScriptedKeyboardMap::keysymForKeycode(quint32 keycode) const
{
    return keysyms.value(keycode, 0);
}

quint32 ScriptedKeyboardMap::modifierMask(Modifier modifier) const
{
    return masks.value(modifier, 0);
}

void ScriptedKeyboardMap::setKey(quint32 keycode, quint32 keysym)
{
    keysyms.insert(keycode, keysym);
    emit changed();
}

} // namespace venkal

#include "moc_scripted_keyboard_map.cpp"
