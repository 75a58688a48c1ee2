#pragma once

#include <QtGlobal>

#include <chrono>

namespace venkal {

// One keyboard change as the modifier-gesture recognizer sees it. `modifiers` is the mask of
// the application's modifier bits (Hotkey::command, shift, option, control) held after the
// change; `keyCode` is the desktop's code of the key, only compared with itself.
struct ModifierGestureEvent {
    enum class Type { flagsChanged, keyDown, keyUp };

    Type type = Type::flagsChanged;
    quint32 modifiers = 0;
    quint32 keyCode = 0;
    // How long before it is handled the change happened: a busy thread that hands the change
    // over late must not stretch the time between two taps.
    std::chrono::nanoseconds age { 0 };
    // The desktop's time of the change; 0: not known.
    quint32 serverTime = 0;
};

} // namespace venkal
