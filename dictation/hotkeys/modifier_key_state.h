#pragma once

#include "dictation/hotkeys/modifier_gesture_event.h"

#include <QtGlobal>

#include <array>
#include <bitset>
#include <optional>

namespace venkal {

class KeyboardMap;

// Which of the application's modifiers is held, worked out from the raw key presses and
// releases alone (the desktop's own modifier state would cost a round trip per event). The
// desktop's Control is the application's Command, Super its Control, Alt its Option. Lock
// keys and the third-level shift (AltGr) change no modifier and are not keys either: they
// produce nothing.
class ModifierKeyState {
public:
    enum class Role : quint8 { ordinaryKey, command, shift, option, control, ignored };

    // What each keysym is; anything not listed is an ordinary key.
    static Role roleOfKeysym(quint32 keysym);

    // Reads the role of every keycode from the map; call again when the map changes.
    void rebuild(const KeyboardMap& map);
    void setRole(quint32 keycode, Role role) { m_roles[keycode & 0xff] = role; }
    Role role(quint32 keycode) const { return m_roles[keycode & 0xff]; }

    // One raw key change. A modifier key gives a flags change when the held mask changed;
    // another key gives its key-down or key-up with the mask held.
    std::optional<ModifierGestureEvent> handleKey(quint32 keycode, bool pressed);

    quint32 modifiers() const { return m_mask; }
    // Forgets every held modifier key.
    void reset();

private:
    std::array<Role, 256> m_roles {};
    std::bitset<256> m_heldModifierKeys;
    std::array<quint8, 4> m_heldPerModifier {};
    quint32 m_mask = 0;
};

} // namespace venkal
