#pragma once

#include <QtGlobal>

namespace venkal {

// One keyboard change as the modifier-gesture recognizer sees it. `modifiers` is the mask of
// the application's modifier bits (Hotkey::command, shift, option, control) held after the
// change; `keyCode` is the desktop's code of the key, only compared with itself.
struct ModifierGestureEvent {
    enum class Type { flagsChanged, keyDown, keyUp };

    Type type = Type::flagsChanged;
    quint32 modifiers = 0;
    quint32 keyCode = 0;
};

} // namespace venkal
