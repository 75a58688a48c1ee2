#pragma once

#include "platform/input/keyboard_map.h"

#include <QHash>

namespace venkal {

// A keyboard map a test writes: a US layout on evdev keycodes to start with (letters, digits,
// Escape, Tab, the modifiers), real modifier masks as the X server's defaults (Shift, Lock,
// Control, Mod1 Alt, Mod2 Num Lock, Mod4 Super).
class ScriptedKeyboardMap final : public KeyboardMap {
    Q_OBJECT

public:
    explicit ScriptedKeyboardMap(QObject* parent = nullptr);

    std::optional<quint32> keycodeForKeysym(quint32 keysym) const override;
    quint32 keysymForKeycode(quint32 keycode) const override;
    quint32 modifierMask(Modifier modifier) const override;

    // Makes `keycode` type `keysym` (replacing what it typed) and announces the change.
    void setKey(quint32 keycode, quint32 keysym);

    QHash<quint32, quint32> keysyms; // keycode -> keysym
    QHash<Modifier, quint32> masks;
};

} // namespace venkal
